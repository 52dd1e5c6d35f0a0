// gltolv-tool: builds and inspects the data files of a production.
#include <cstdio>
#include <cstring>

#include "core/man_page.h"
#include "core/version.h"
#include "tools/commands.h"

namespace {
// Every command, in the order --help lists them.
const ToolCommand* const Commands[] = {&Model3dsCommand, &CatCommand,  &CheckCommand, &ImgCommand, &LiveCommand, &LsCommand,
                                       &ModelCommand, &PackCommand, &SqpCommand,   &SynthCommand, &TerrainCommand, &TexCommand};
}  // namespace

// A command's usage lines, each under the program name.
static std::vector<std::string> commandUsageLines(const ToolCommand& c, const char* indent) {
    // Splits the command's usage text at newlines, and each piece becomes one output line that
    // starts with the given indent.
    std::vector<std::string> lines;
    std::string u = c.usage;
    size_t start = 0;
    while (start < u.size()) {
        size_t end = u.find('\n', start);
        if (end == std::string::npos) end = u.size();
        // Continuation lines get twelve spaces, the width of "gltolv-tool ", so they line up under
        // the text of the line they explain.
        const std::string line = u.substr(start, end - start);
        // A line that starts with spaces goes on explaining the line above it.
        if (!line.empty() && line[0] == ' ')
            lines.push_back(indent + std::string("            ") + line);
        else
            lines.push_back(indent + std::string("gltolv-tool ") + line);
        // Steps past the newline; a final newline ends the loop without adding an empty line, so
        // "a\n" gives one line.
        start = end + 1;
    }
    return lines;
}

static void printCommandUsage(FILE* out, const ToolCommand& c, const char* indent) {
    for (const std::string& line : commandUsageLines(c, indent)) std::fprintf(out, "%s\n", line.c_str());
}

// The manual page: the same usage lines as --help, with the words around them.
static ManPage toolManPage() {
    // Fills the fields that renderManPage turns into text, so that --man and --help draw their
    // command list from the same Commands table.
    ManPage page;
    page.name = "gltolv-tool";
    page.summary = "build and inspect the data files of a gltolv production";
    page.version = std::string("gltolv ") + gltolvVersion();
    page.synopsis = {"gltolv-tool COMMAND [ARGS...]", "gltolv-tool COMMAND --help", "gltolv-tool --man"};
    ManSection description{"DESCRIPTION",
                           {"gltolv-tool builds a production's data package, texture programs, packed pictures, "
                            "models, timeline script and music from their sources, and prints what the player "
                            "loads from them. gltolv-tool COMMAND --help prints one command's usage.",
                            "check and terrain read the production in DIR; without DIR, the working directory "
                            "when it holds quoril.dat or quoril.mp3, else the production installed beside the "
                            "program (share/gltolv)."},
                           {},
                           {}};
    ManSection commands{"COMMANDS", {}, {}, {}};
    // Each command's usage lines go, without indent, into the verbatim part of COMMANDS, in the
    // order of the Commands table.
    for (const ToolCommand* c : Commands)
        for (const std::string& line : commandUsageLines(*c, "")) commands.verbatim.push_back(line);
    ManSection seeAlso{"SEE ALSO", {"gltolv(1)"}, {}, {}};
    page.sections = {description, commands, seeAlso};
    return page;
}

static void printUsage(FILE* out) {
    std::fprintf(out, "usage: gltolv-tool COMMAND [ARGS...]\n       gltolv-tool COMMAND --help\n"
                      "       gltolv-tool --man      (this text as a manual page)\n\ncommands:\n");
    for (const ToolCommand* c : Commands) printCommandUsage(out, *c, "  ");
}

// Checks the first word in this order: help words, then --man, then command names.
int main(int argc, char** argv) {
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") ||
        !std::strcmp(argv[1], "help")) {
        // With no command at all, the usage is an error: it goes to stderr with status 2. Help
        // that was asked for goes to stdout with status 0.
        printUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    if (!std::strcmp(argv[1], "--man")) {
        std::fputs(renderManPage(toolManPage()).c_str(), stdout);
        return 0;
    }
    for (const ToolCommand* c : Commands) {
        if (!std::strcmp(c->name, argv[1])) {
            // The command sees only the words after its own name.
            std::vector<std::string> args(argv + 2, argv + argc);
            // Asking a command for help is not a usage error.
            if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
                std::printf("usage:\n");
                printCommandUsage(stdout, *c, "  ");
                return 0;
            }
            // The command's return value becomes the program's exit status.
            return c->run(args);
        }
    }
    // An unrecognised first word prints the whole usage to stderr and exits with 2, as a missing
    // command does.
    std::fprintf(stderr, "gltolv-tool: unknown command '%s'\n", argv[1]);
    printUsage(stderr);
    return 2;
}
