// The command table of gltolv-tool. Each tool family (a folder below tools/,
// built as its own library) defines its commands; main.cpp lists them in one table.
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

// Defined by the tool families.
extern const ToolCommand PackCommand, LsCommand, CatCommand;  // tools/package
extern const ToolCommand SqpCommand;                          // tools/sqp
extern const ToolCommand TexCommand;                          // tools/tex
extern const ToolCommand ImgCommand;                          // tools/img
extern const ToolCommand SynthCommand;                        // tools/synth
extern const ToolCommand CheckCommand;                        // tools/check
extern const ToolCommand LiveCommand;                         // tools/live
extern const ToolCommand Model3dsCommand;                     // tools/model3ds
extern const ToolCommand ModelCommand;                        // tools/model
extern const ToolCommand TerrainCommand;                      // tools/terrain
