#pragma once
// The form in which every Win32 call of the programs gets a path: whole,
// behind "\\?\" (or "\\?\UNC\" for a share), so that the system takes it
// as it is, at any length it holds, and never reads a device or trims a
// name in it. Any thread.
#include <string>

// The full path that the system makes of `path` (made whole against the
// current directory, '/' turned into '\\', "." and ".." resolved), at any
// length; a verbatim path as it is; `path` itself when none can be made.
std::wstring FullPathOf(const std::wstring& path);

// `path` (UTF-8) made full and put behind "\\?\" or "\\?\UNC\". A
// verbatim path stays as it is; so does one that the system makes no path
// of a disk or a share from (a device's, the empty text), so that the call
// fails or goes where it always went.
std::wstring SystemPath(const std::string& path);
