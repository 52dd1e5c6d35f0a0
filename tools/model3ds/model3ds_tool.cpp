// gltolv-tool 3ds: prints what the model loader reads from a 3DS file.
#include <cstdio>
#include <string>
#include <vector>

#include "models/load3ds.h"
#include "tools/commands.h"
#include "tools/common/file_io.h"
#include "tools/model3ds/scene_json.h"

namespace {

const char* const Usage = "3ds dump FILE                the scene a 3DS model loads into, as JSON";

int usageError(const char* msg) {
    std::fprintf(stderr, "3ds: %s\nusage: gltolv-tool %s\n", msg, Usage);
    return 2;
}

// The loaded scene on standard output; a refused file gives {"error": ...} there, the
// reason on standard error, and status 1.
int dump(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!readInputFile("gltolv-tool 3ds", path, bytes)) return 1;
    Scene scene;
    const Load3dsResult result = load3dsBytes(bytes.data(), bytes.size(), scene);
    if (!result.ok) {
        std::fputs(errorJson(result.error).c_str(), stdout);
        std::fprintf(stderr, "3ds: %s: %s\n", path.c_str(), result.error.c_str());
        return 1;
    }
    std::fputs(sceneJson(scene).c_str(), stdout);
    return 0;
}

int run3ds(const std::vector<std::string>& args) {
    if (args.empty()) return usageError("missing sub-command");
    if (args[0] != "dump") return usageError(("unknown sub-command '" + args[0] + "'").c_str());
    if (args.size() != 2) return usageError("dump needs FILE");
    return dump(args[1]);
}

}  // namespace

const ToolCommand Model3dsCommand = {"3ds", Usage, &run3ds};
