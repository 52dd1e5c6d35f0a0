// gltolv-tool 3ds: prints what the model loader reads from a 3DS file.
#include <cstdio>
#include <string>
#include <vector>

#include "models/load3ds.h"
#include "tools/commands.h"
#include "tools/common/file_io.h"
#include "tools/model3ds/scene_json.h"

namespace {

const char* const Usage =
    "3ds dump FILE                the scene a 3DS model loads into, as JSON (status 1: refused or damaged)";

int usageError(const char* msg) {
    std::fprintf(stderr, "3ds: %s\nusage: gltolv-tool %s\n", msg, Usage);
    return 2;
}

// The loaded scene on standard output; a refused file gives {"error": ...} there. A
// refused or damaged file (one the loader could not read whole) has its message on
// standard error and exits with status 1.
int dump(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!readInputFile("gltolv-tool 3ds", path, bytes)) return 1;
    Scene scene;
    const Load3dsResult result = load3dsBytes(bytes.data(), bytes.size(), scene);
    std::fputs(result.ok ? sceneJson(scene, result.warnings).c_str() : errorJson(result.error, result.warnings).c_str(),
               stdout);
    const std::string message = load3dsMessage(path, result);
    if (message.empty()) return 0;
    std::fprintf(stderr, "3ds: %s\n", message.c_str());
    return 1;
}

int run3ds(const std::vector<std::string>& args) {
    if (args.empty()) return usageError("missing sub-command");
    if (args[0] != "dump") return usageError(("unknown sub-command '" + args[0] + "'").c_str());
    if (args.size() != 2) return usageError("dump needs FILE");
    return dump(args[1]);
}

}  // namespace

const ToolCommand Model3dsCommand = {"3ds", Usage, &run3ds};
