// The command table of gltolv-tool. Each tools/*.cpp registers its subcommands
// with a static ToolCommandRegistration; main() looks them up by name.
#pragma once
#include <string>
#include <vector>

// Runs one subcommand; args are the words after the subcommand's name.
// Returns the process exit status.
using ToolCommandFn = int (*)(const std::vector<std::string>& args);

struct ToolCommand {
    const char* name;   // first word on the command line, e.g. "pack"
    const char* usage;  // one or more lines for --help, without the program name
    ToolCommandFn run;
};

std::vector<ToolCommand>& toolCommands();

struct ToolCommandRegistration {
    explicit ToolCommandRegistration(const ToolCommand& c) { toolCommands().push_back(c); }
};
