#pragma once
// Paths in the program's own form (backslash separators, letter case as the data files write it)
// become real paths only here, at the moment a file is opened.

#include <string>
#include <string_view>

// The real path of a path in the program's form: backslashes become slashes and each component
// that does not exist as written is matched to an existing entry of its folder regardless of case.
// A relative path stays relative to the current folder, the game's home folder.
std::string RealPath(std::string_view path);

// Where a path in the program's form lies on the disk, as a player can look for it: the real path,
// made absolute against the current folder when it is relative.
std::string ShownPath(std::string_view path);

// True when a file name taken from a data file, a battle file or a peer stays inside the folder it
// is joined to: no absolute path, no drive letter, no ".." component, not empty.
bool IsConfinedName(std::string_view name);
