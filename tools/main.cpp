// gltolv-tool: builds and inspects the data files of a production.
#include <cstdio>
#include <cstring>

#include "tools/commands.h"

namespace {
// Every command, in the order --help lists them.
const ToolCommand* const Commands[] = {&Model3dsCommand, &CatCommand,  &CheckCommand, &ImgCommand, &LiveCommand, &LsCommand,
                                       &ModelCommand, &PackCommand, &SqpCommand,   &SynthCommand, &TerrainCommand, &TexCommand};
}  // namespace

// Prints a command's usage lines, each under the program name.
static void printCommandUsage(FILE* out, const ToolCommand& c, const char* indent) {
    std::string u = c.usage;
    size_t start = 0;
    while (start < u.size()) {
        size_t end = u.find('\n', start);
        if (end == std::string::npos) end = u.size();
        const std::string line = u.substr(start, end - start);
        // A line that starts with spaces goes on explaining the line above it.
        if (!line.empty() && line[0] == ' ')
            std::fprintf(out, "%s            %s\n", indent, line.c_str());
        else
            std::fprintf(out, "%sgltolv-tool %s\n", indent, line.c_str());
        start = end + 1;
    }
}

static void printUsage(FILE* out) {
    std::fprintf(out, "usage: gltolv-tool COMMAND [ARGS...]\n       gltolv-tool COMMAND --help\n\ncommands:\n");
    for (const ToolCommand* c : Commands) printCommandUsage(out, *c, "  ");
}

int main(int argc, char** argv) {
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") ||
        !std::strcmp(argv[1], "help")) {
        printUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    for (const ToolCommand* c : Commands) {
        if (!std::strcmp(c->name, argv[1])) {
            std::vector<std::string> args(argv + 2, argv + argc);
            // Asking a command for help is not a usage error.
            if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
                std::printf("usage:\n");
                printCommandUsage(stdout, *c, "  ");
                return 0;
            }
            return c->run(args);
        }
    }
    std::fprintf(stderr, "gltolv-tool: unknown command '%s'\n", argv[1]);
    printUsage(stderr);
    return 2;
}
