// How the arguments after tarv's command divide into operands and options:
// options anywhere, "--" ending them, and every refusal naming the option.
#include "app/tarv/CommandLine.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

const OptionSpec kSpecs[] = {
    {"--resume", false},
    {"--parts", true},
};

using Options = std::vector<std::pair<std::string, std::string>>;

TEST(CommandLine, TakesOptionsAnywhereUntilTheEndOfOptions)
{
    const struct {
        const char* what;
        Arguments args;  // after the command
        std::vector<std::string> operands;
        Options options;
    } cases[] = {
        {"after the operands", {"a", "b", "--resume"}, {"a", "b"}, {{"--resume", ""}}},
        {"before them", {"--resume", "a", "b"}, {"a", "b"}, {{"--resume", ""}}},
        {"between them", {"a", "--resume", "b"}, {"a", "b"}, {{"--resume", ""}}},
        {"a value after its option", {"a", "--parts", "6", "b"}, {"a", "b"}, {{"--parts", "6"}}},
        {"a value after =", {"--parts=6", "a", "b"}, {"a", "b"}, {{"--parts", "6"}}},
        {"an empty value after =", {"--parts=", "a"}, {"a"}, {{"--parts", ""}}},
        // A value is the next argument whatever it looks like.
        {"a value that looks like an option", {"--parts", "--resume"}, {}, {{"--parts", "--resume"}}},
        {"in the order given", {"--parts", "2", "--resume", "--parts", "3"}, {},
         {{"--parts", "2"}, {"--resume", ""}, {"--parts", "3"}}},
        {"after --, names that begin with -", {"--resume", "--", "-a", "--resume", "--", "-h"},
         {"-a", "--resume", "--", "-h"}, {{"--resume", ""}}},
        {"a negative number and - alone are operands", {"-5", "-", "x"}, {"-5", "-", "x"}, {}},
        {"nothing", {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Arguments args = {"tarv", "split"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CommandLine line;
        std::string problem;
        ASSERT_TRUE(ReadCommandLine(args, 2, kSpecs, std::size(kSpecs), &line, &problem)) << problem;
        EXPECT_EQ(c.operands, line.operands);
        EXPECT_EQ(c.options, line.options);
        EXPECT_FALSE(line.help);
        EXPECT_FALSE(line.version);
    }
}

TEST(CommandLine, TheLastValueOfAnOptionCounts)
{
    Arguments args = {"tarv", "split", "--parts", "2", "a", "--parts=3"};
    CommandLine line;
    std::string problem;
    ASSERT_TRUE(ReadCommandLine(args, 2, kSpecs, std::size(kSpecs), &line, &problem));
    ASSERT_NE(nullptr, line.Value("--parts"));
    EXPECT_EQ("3", *line.Value("--parts"));
    EXPECT_TRUE(line.Has("--parts"));
    EXPECT_FALSE(line.Has("--resume"));
    EXPECT_EQ(nullptr, line.Value("--resume"));
}

TEST(CommandLine, HelpAndVersionEndTheReadingWhereverTheyStand)
{
    const struct {
        Arguments args;
        bool help, version;
    } cases[] = {
        {{"--help"}, true, false},
        {{"a", "-h"}, true, false},
        {{"a", "b", "/?"}, true, false},
        {{"--version", "a"}, false, true},
        // What follows is not read: an unknown option after help is no error.
        {{"--help", "--frobnicate"}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        Arguments args = {"tarv", "merge"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CommandLine line;
        std::string problem;
        ASSERT_TRUE(ReadCommandLine(args, 2, kSpecs, std::size(kSpecs), &line, &problem)) << problem;
        EXPECT_EQ(c.help, line.help);
        EXPECT_EQ(c.version, line.version);
    }
    // After --, they are names like any other.
    Arguments args = {"tarv", "md5", "--", "--help", "/?", "--version"};
    CommandLine line;
    std::string problem;
    ASSERT_TRUE(ReadCommandLine(args, 2, nullptr, 0, &line, &problem));
    EXPECT_FALSE(line.help || line.version);
    EXPECT_EQ((std::vector<std::string>{"--help", "/?", "--version"}), line.operands);
}

TEST(CommandLine, RefusesWhatTheTableDoesNotHoldNamingTheOption)
{
    const struct {
        Arguments args;
        const char* problem;
    } cases[] = {
        {{"a", "--frobnicate", "b"}, "unknown option --frobnicate"},
        {{"--frob=1"}, "unknown option --frob"},
        {{"-x"}, "unknown option -x"},
        // Options of another command are unknown here.
        {{"--overwrite"}, "unknown option --overwrite"},
        // Options are whole words, in their case.
        {{"--res"}, "unknown option --res"},
        {{"--RESUME"}, "unknown option --RESUME"},
        {{"a", "b", "--parts"}, "--parts needs a value"},
        {{"--resume=yes"}, "--resume takes no value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        Arguments args = {"tarv", "split"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CommandLine line;
        std::string problem;
        EXPECT_FALSE(ReadCommandLine(args, 2, kSpecs, std::size(kSpecs), &line, &problem));
        EXPECT_EQ(c.problem, problem);
    }
}

}  // namespace
