#pragma once
#include <windows.h>
#include <string>

// A string of a module's string table, in UTF-8; empty when the table has
// no such string. Read through kernel32's resource functions alone, so that
// a console program that only reports errors needs no user32 (whose loading
// is a good part of such a program's start-up).
std::string LoadStringResource(HMODULE module, UINT id);
