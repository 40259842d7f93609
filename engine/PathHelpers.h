#pragma once
// Small path and disk operations shared by the jobs, the dialogs and
// start-up. Paths are texts in the ANSI code page; '\\', '/' and ':' are
// separators, as Windows takes them, and no scan stops inside a double-byte
// character.
#include <cstdint>

// The kinds GetPathKind tells apart.
enum PathKind { kPathMissing = 0, kPathFile = 1, kPathDirectory = 2 };

// `dst` (260 bytes) receives the directory part of `src`: everything up to
// and including its last separator, or the empty text when it has none.
void GetDirPart(char* dst, const char* src);

// Removes the trailing backslashes and slashes of `path` in place, then tells whether
// what is left names nothing, a file or a directory.
int GetPathKind(char* path);

// Creates every missing directory along `path`, never a drive root or a lone
// leading backslash; failures pass silently.
void MakeDirTree(const char* path);

// True when the disk named by `root` (a drive letter and colon, a directory,
// or the empty text for the current disk) has at least `bytes` free for
// the calling user.
bool HasFreeSpace(const char* root, uint64_t bytes);

// Tests a destination typed by the user (`text`, `length` characters, in a
// buffer of 260 bytes that the test may shorten): a usable drive root, or a
// directory, made first when it is missing. On refusal `refusal` (256
// bytes) receives the text to show and the result is false.
bool TestDestination(char* text, int length, char* refusal);

// TestDestination, showing its refusal in a message box.
bool CheckDestination(char* text, int length);
