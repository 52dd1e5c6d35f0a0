// gltolv-tool: builds and inspects the data files of a production.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tools/commands.h"

std::vector<ToolCommand>& toolCommands() {
    static std::vector<ToolCommand> table;
    return table;
}

static void printUsage(FILE* out) {
    std::fprintf(out, "usage: gltolv-tool COMMAND [ARGS...]\n\ncommands:\n");
    auto cmds = toolCommands();
    std::sort(cmds.begin(), cmds.end(), [](const ToolCommand& a, const ToolCommand& b) {
        return std::strcmp(a.name, b.name) < 0;
    });
    for (const auto& c : cmds) {
        // Indent every usage line under the command list.
        std::string u = c.usage;
        size_t start = 0;
        while (start < u.size()) {
            size_t end = u.find('\n', start);
            if (end == std::string::npos) end = u.size();
            std::fprintf(out, "  gltolv-tool %s\n", u.substr(start, end - start).c_str());
            start = end + 1;
        }
    }
}

int main(int argc, char** argv) {
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") ||
        !std::strcmp(argv[1], "help")) {
        printUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    for (const auto& c : toolCommands()) {
        if (!std::strcmp(c.name, argv[1])) {
            std::vector<std::string> args(argv + 2, argv + argc);
            return c.run(args);
        }
    }
    std::fprintf(stderr, "gltolv-tool: unknown command '%s'\n", argv[1]);
    printUsage(stderr);
    return 2;
}
