// gltolv-tool check: the names a 3DS model gives its scene (objects, lights,
// cameras), from the player's own model loader.
#include "models/chunk_ids.h"
#include "models/load3ds.h"
#include "tools/check/check.h"

namespace check {

namespace {

std::string upperCase(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return s;
}

}  // namespace

bool scanModel(const std::vector<uint8_t>& bytes, ModelNames& names, std::string& problem) {
    names = ModelNames{};
    // The loader reads nothing, and says nothing, from a file that is no model.
    if (bytes.size() < chunk3ds::HeaderBytes || (bytes[0] | bytes[1] << 8) != chunk3ds::Main) {
        problem = "does not start with a 3DS main chunk (4D4D), so the loader reads nothing from it";
        return false;
    }
    Scene scene;
    Load3dsResult result = load3dsBytes(bytes.data(), bytes.size(), scene);
    if (!result.ok) names.problem = result.error;
    for (const std::string& w : result.warnings) names.damage += (names.damage.empty() ? "" : "; ") + w;
    for (const Object& o : scene.objects) names.objects.push_back(upperCase(o.asset.name));
    for (const Light& l : scene.lights) names.lights.push_back(upperCase(l.name));
    for (const Camera& c : scene.cameras) names.cameras.push_back(upperCase(c.name));
    return true;
}

}  // namespace check
