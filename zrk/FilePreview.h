#pragma once
// What the file chooser shows of a scenario or saved battle before it is opened: the title, the
// turns, the designer and the description, read from the head of the file. The reader works on
// any stream and stops cleanly on whatever the file holds, so that a damaged or foreign file
// only leaves part of the preview empty.

#include "common/addons/lib/Auxiliary.h"

#include <iosfwd>

struct FilePreview
{
    String _title;
    String _turns;
    String _designer;
    String _description; // with its backslashes turned into line breaks
    bool _encrypted = false;
};

// The kinds of file previewed: scenarios, and saved battles of the chooser's modes (0 normal,
// 1 host, 3 e-mail, 5 hot-seat).
constexpr int PreviewScenario = -1;

// The first line of an enciphered e-mail or hot-seat battle.
constexpr const char *EncipheredHeader = "----- PEMX Header -----";
constexpr const char *EncryptedTitle = "*** Encrypted ***";
// Lines are read up to this many characters; the rest of a longer line is skipped.
constexpr int PreviewLineLength = 1024;

// Reads the preview of a file of that kind (PreviewScenario or a saved battle's mode). False when
// the file ended or was malformed before the preview was complete; what was read up to there is
// kept and the rest stays empty.
bool ReadFilePreview(std::istream &in, int kind, FilePreview &preview);
