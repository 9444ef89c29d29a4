#pragma once
// Saving a document so that neither a failure nor a crash can cost the previous file: the bytes go
// to a scratch file beside it, which replaces it only once they are on the disk.

#include <string>
#include <string_view>

enum class SaveResult {
    Saved,
    OpenError,  // the scratch file could not be made (a folder we may not write, a planted link)
    WriteError, // the bytes, the flush or the replacement failed
    CloseError
};

// The scratch file of a path: the path with ".saving" appended.
std::string ScratchPath(const std::string &path);

// Writes `bytes` to `path` (a real path, not a game-file name). The scratch file is created
// exclusively, so an existing file or link at its name is never written through; a regular file
// there is taken for the leftover of an interrupted save and removed first. The file is flushed
// to the disk before it is renamed over `path`, and the folder before and after. On any failure
// the scratch file is removed and `path` is as it was.
SaveResult SaveReplacing(const std::string &path, std::string_view bytes);
