#pragma once
// How tarv reads the arguments after its command: operands (paths, sizes)
// and options in any order, until "--", after which every argument is an
// operand, so that a name may begin with '-'. Each command has a table of
// the options it takes; the forms of help and --version go with every one.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// The arguments, in UTF-8 as every text of the program.
using Arguments = std::vector<std::string>;

struct OptionSpec {
    const char* name;  // "--resume"
    bool takesValue;   // given as "--parts N" or "--parts=N"
};

struct CommandLine {
    std::vector<std::string> operands;
    // The options given, in their order, each with its value (empty for
    // an option that takes none).
    std::vector<std::pair<std::string, std::string>> options;
    bool help = false;     // --help, -h or /?
    bool version = false;  // --version

    bool Has(const char* name) const;
    // The value of the last `name` given; null when it was not given.
    const std::string* Value(const char* name) const;
};

// True for --help, -h and /?.
bool IsHelpOption(const std::string& arg);

// Reads `args` from index `first` on with the options of `specs` (the
// table holds `count`). A help form or --version ends the reading there,
// with line->help or line->version set. False, with `problem` naming the
// option, for one the table does not hold, one without its value, or a
// value given to one that takes none. An argument of '-' and a digit is an
// operand (a negative number), as is '-' alone.
bool ReadCommandLine(const Arguments& args, size_t first, const OptionSpec* specs, size_t count,
                     CommandLine* line, std::string* problem);
