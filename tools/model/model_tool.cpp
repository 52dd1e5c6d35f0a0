// gltolv-tool model: writes a .3DS model file from a model source text.
#include <cstdio>

#include "tools/commands.h"
#include "tools/common/file_io.h"
#include "tools/model/model.h"

namespace {

const char* const Usage = "model SRC OUT.3DS      write a 3D Studio model from a model source (docs/model-format.md)";

// Returns 2 on a usage error, 1 when reading, parsing or writing fails or the source is empty, and
// 0 once the file is written and its summary printed.
int modelCommand(const std::vector<std::string>& args) {
    // Exactly two arguments are accepted, neither beginning with '-'; an empty argument is not
    // rejected by this check.
    if (args.size() != 2 || (!args[0].empty() && args[0][0] == '-') || (!args[1].empty() && args[1][0] == '-')) {
        std::fprintf(stderr, "model: expected a source and an output file\nusage: gltolv-tool model SRC OUT.3DS\n");
        return 2;
    }
    const std::string& sourcePath = args[0];
    const std::string& outPath = args[1];
    std::vector<uint8_t> text;
    if (!readInputFile("model", sourcePath, text)) return 1;
    if (sourceIsEmpty(text)) {
        std::fprintf(stderr, "model: %s: the source is empty\n", sourcePath.c_str());
        return 1;
    }
    ModelSource model;
    std::string error;
    // The bytes are viewed as text without copying; on failure the parser's message in error is
    // printed after the source path.
    if (!parseModelSource(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), model, error)) {
        std::fprintf(stderr, "model: %s: %s\n", sourcePath.c_str(), error.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes = writeModelFile(model);
    if (!writeWholeFile(outPath, bytes)) {
        std::fprintf(stderr, "model: cannot write %s\n", outPath.c_str());
        return 1;
    }
    // These tallies feed only the summary line: faces are counted by faceFlags entries, one per
    // face, and every object's vertices are added, dummies included.
    size_t meshes = 0, dummies = 0, vertices = 0, faces = 0;
    for (const SourceObject& o : model.objects) {
        (o.isDummy ? dummies : meshes) += 1;
        vertices += o.vertices.size();
        faces += o.faceFlags.size();
    }
    std::printf(
        "wrote %s: %zu meshes (%zu vertices, %zu faces), %zu dummies, %zu cameras, %zu lights, frames %d to %d, "
        "%zu bytes\n",
        outPath.c_str(), meshes, vertices, faces, dummies, model.cameras.size(), model.lights.size(), model.firstFrame,
        model.lastFrame, bytes.size());
    return 0;
}

}  // namespace

// The command is registered under the name model, with the usage line and the handler above.
const ToolCommand ModelCommand = {"model", Usage, &modelCommand};
