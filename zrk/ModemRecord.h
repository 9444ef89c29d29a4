#pragma once
// The files of recording and replay as the window opens them: the save dialog of a new record
// file (".btr" in "Saves") and the stream of a replay.

#include "zrk/ModemReplay.h"

#include <QString>

#include <istream>
#include <memory>
#include <ostream>

class QWidget;

// The record file's dialog: the "Saves" folder, extension "btr", name "battle.btr", the filter
// "Replay Files (*.btr)|*.btr|", a question before overwriting, no read-only check box.
constexpr const char *RecordFolder = "Saves";
constexpr const char *RecordExtension = "btr";
constexpr const char *RecordFileName = "battle.btr";
constexpr const char *RecordFilter = "Replay Files (*.btr)|*.btr|";

// `ModemMenu::OpenLogFile`: asks the record file and opens it for writing into the log. False on
// Cancel; false with the box "Error opening replay file" ("Replay Error") when it does not open,
// the log then as it was.
[[nodiscard]] bool OpenLogFile(QWidget *parent, modem::RecordLog &log);
// The same into a stream of the window's own: the stream replaced only when the file opened; the
// path chosen in `path` when given.
[[nodiscard]] bool OpenLogFile(QWidget *parent, std::unique_ptr<std::ostream> &log,
                               QString *path = nullptr);

// A file to replay, opened for reading; null when it does not open (the replay player then shows
// its error).
std::unique_ptr<std::istream> OpenReplayFile(const QString &path);
