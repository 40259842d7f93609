#pragma once
// tarv protect SET --recovery AMOUNT: PAR2 recovery files for a set whose
// pieces are whole on the disk, written beside them.
#include <string>
#include <vector>

// `operands` as the command line gives them after "protect", `amount` the
// value of --recovery (null when it was not given); `usage` reports a usage
// error and gives its exit status. The exit status: 0 written, 2 refused,
// stopped or failed.
int ProtectCommand(const std::vector<std::string>& operands, const std::string* amount,
                   int (*usage)(const std::string& problem));
