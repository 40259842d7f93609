#include "app/tarv/CommandLine.h"

namespace {

bool IsOption(const std::string& arg)
{
    return arg.size() >= 2 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
}

const OptionSpec* Find(const OptionSpec* specs, size_t count, const std::string& name)
{
    for (size_t i = 0; i < count; ++i)
        if (name == specs[i].name)
            return &specs[i];
    return nullptr;
}

}  // namespace

bool CommandLine::Has(const char* name) const
{
    return Value(name) != nullptr;
}

const std::string* CommandLine::Value(const char* name) const
{
    for (auto it = options.rbegin(); it != options.rend(); ++it)
        if (it->first == name)
            return &it->second;
    return nullptr;
}

bool IsHelpOption(const std::string& arg)
{
    return arg == "--help" || arg == "-h" || arg == "/?";
}

bool ReadCommandLine(const Arguments& args, size_t first, const OptionSpec* specs, size_t count,
                     CommandLine* line, std::string* problem)
{
    bool optionsEnded = false;
    for (size_t i = first; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded) {
            line->operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (IsHelpOption(arg)) {
            line->help = true;
            return true;
        }
        if (arg == "--version") {
            line->version = true;
            return true;
        }
        if (!IsOption(arg)) {
            line->operands.push_back(arg);
            continue;
        }
        size_t equals = arg.find('=');
        std::string name = arg.substr(0, equals);
        const OptionSpec* spec = Find(specs, count, name);
        if (spec == nullptr) {
            *problem = "unknown option " + name;
            return false;
        }
        if (equals != std::string::npos && !spec->takesValue) {
            *problem = name + " takes no value";
            return false;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (spec->takesValue) {
            if (i + 1 >= args.size()) {
                *problem = name + " needs a value";
                return false;
            }
            value = args[++i];
        }
        line->options.emplace_back(name, value);
    }
    return true;
}
