#pragma once
// tarv protect SET --recovery AMOUNT: PAR2 recovery files for a set whose
// pieces are whole on the disk, written beside them.
#include <string>
#include <vector>

// `args` as the command line gives them (args[1] is "protect"); `usage`
// reports a usage error and gives its exit status. The exit status: 0
// written, 2 refused, stopped or failed.
int ProtectCommand(const std::vector<std::string>& args, int (*usage)(const char* problem));
