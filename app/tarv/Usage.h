#pragma once
// tarv's usage text: printed on standard output when asked for, on
// standard error after a usage error.
#include <string>

// The whole text.
std::string UsageText();
// The text of one command (split, merge, verify, md5, sha1, sha256, sha512,
// help), with what every command shares; empty for no such command.
std::string CommandUsageText(const std::string& command);
