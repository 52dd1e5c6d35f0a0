// gltolv-tool's help: every command it lists answers --help and -h with its usage on
// standard output and status 0, and still rejects a bad word with status 2.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>

#include "test_support.h"

namespace {
struct ToolRun {
    int status;
    std::string out;  // standard output only
    std::string err;  // standard error only
};

ToolRun runTool(const std::string& args) {
    ToolRun r;
    const std::string command = std::string(GLTOLV_TOOL) + " " + args;
    r.status = runCommand("{ " + command + " 2>/dev/null; }", &r.out);
    runCommand("{ " + command + " >/dev/null; }", &r.err);
    return r;
}

// The commands the overall help lists: the word right after the program name on
// its usage lines (continuation lines are indented further and name none).
std::set<std::string> listedCommands() {
    ToolRun help = runTool("--help");
    EXPECT_EQ(help.status, 0) << help.err;
    std::set<std::string> commands;
    static const std::regex usageLine("\n  gltolv-tool ([a-z0-9]+)");
    for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), usageLine); it != std::sregex_iterator();
         ++it)
        commands.insert((*it)[1].str());
    return commands;
}
}  // namespace

TEST(ToolHelp, EveryListedCommandPrintsItsUsageOnStandardOutput) {
    const std::set<std::string> commands = listedCommands();
    ASSERT_FALSE(commands.empty());
    for (const std::string& command : commands) {
        for (const char* option : {"--help", "-h"}) {
            SCOPED_TRACE(command + " " + option);
            ToolRun r = runTool(command + " " + option);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out.rfind("usage:", 0), 0u) << r.out;
            EXPECT_NE(r.out.find("gltolv-tool " + command + " "), std::string::npos) << r.out;
            EXPECT_EQ(r.err, "");
        }
    }
}

TEST(ToolHelp, BadWordsAreUsageErrorsWithStatusTwo) {
    // One usage error per command; every listed command needs one here.
    const std::map<std::string, std::string> badWords = {
        {"3ds", "nonsense"},
        {"cat", "two names"},       {"check", "--no-such-option"}, {"img", "nonsense"},
        {"live", "nonsense"},       {"ls", "two packages"},        {"model", "nonsense"},
        {"pack", "nonsense"},
        {"sqp", "nonsense"},        {"synth", "nonsense"},         {"terrain", "nonsense"},
        {"tex", "nonsense"},
    };
    std::set<std::string> covered;
    for (const auto& [command, words] : badWords) covered.insert(command);
    EXPECT_EQ(covered, listedCommands());

    for (const auto& [command, words] : badWords) {
        SCOPED_TRACE(command + " " + words);
        ToolRun r = runTool(command + " " + words);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("usage"), std::string::npos) << r.err;
    }
    for (const char* args : {"", "no-such-command"}) {
        SCOPED_TRACE(args);
        ToolRun r = runTool(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage: gltolv-tool COMMAND"), std::string::npos) << r.err;
    }
}
