#pragma once
// The console's text output. Texts are UTF-8 inside the program; on a
// console they are written through the wide console functions, so that
// they read right whatever the console's code page, and into a file or a
// pipe as UTF-8 bytes.
#include <string>

// printf's formatting into a string.
std::string FormatText(const char* format, ...);

void WriteOut(const std::string& text);
void WriteErr(const std::string& text);

// True when standard error is a console (the progress line goes there).
bool ErrIsConsole();

// False once a write to standard output has failed; `cause` receives the
// system's words for why.
bool OutputWritten(std::string* cause);
