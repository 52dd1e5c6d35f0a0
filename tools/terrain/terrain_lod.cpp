// gltolv-tool terrain lod: refines and emits a production terrain around an eye
// without a display and prints what one frame would draw.
#include "tools/terrain/terrain_lod.h"
#include "core/graphics.h"
#include "core/json_text.h"
#include "resources/data_folder.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tools/terrain/terrain_replay.h"

namespace {

// The camera cannot look from a point at itself, nor along the up axis.
constexpr float ViewTolerance = 0.01125f;

std::string number(double v) { return jsonNumber(v); }

std::string text(const std::string& s) { return jsonText(s); }

std::string vec(const Vec3& v) { return "[" + number(v.x) + ", " + number(v.y) + ", " + number(v.z) + "]"; }

// "X,Y,Z" with three finite numbers and nothing else.
bool parseVec(const std::string& s, Vec3& v) {
    float c[3];
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        // The first two parts end at a comma and the third at the end of the string. So "1,2,3,4"
        // fails because strtof stops at the last comma. Empty parts such as "1,,3" fail on end ==
        // at.
        const size_t end = i < 2 ? s.find(',', at) : s.size();
        if (end == std::string::npos || end == at) return false;
        const std::string part = s.substr(at, end - at);
        char* stop = nullptr;
        c[i] = std::strtof(part.c_str(), &stop);
        // Also rejects infinity and NaN spellings that strtof accepts.
        if (*stop != '\0' || !std::isfinite(c[i])) return false;
        at = end + 1;
    }
    v = {c[0], c[1], c[2]};
    return true;
}

// "WxH" with both sides from 1 to 16384.
bool parseWindow(const std::string& s, int32_t& w, int32_t& h) {
    char* stop = nullptr;
    const long a = std::strtol(s.c_str(), &stop, 10);
    // strtol skips leading spaces and takes a sign; zero or negative sides are caught by the range
    // check below.
    if (stop == s.c_str() || (*stop != 'x' && *stop != 'X')) return false;
    const char* second = stop + 1;
    const long b = std::strtol(second, &stop, 10);
    if (stop == second || *stop != '\0' || a < 1 || b < 1 || a > 16384 || b > 16384) return false;
    w = int32_t(a);
    h = int32_t(b);
    return true;
}

}  // namespace

// Refines and emits into locals, then reports counts from both. The window is read back from
// viewport entries 2 and 3.
std::string terrainLodJson(LodTerrain t, const Scene& scene, const TerrainView& view) {
    TerrainRefinement r;
    refineTerrain(t, view, r);
    Object mesh;
    emitTerrain(t, mesh, r);
    std::string out = "{\n";
    out += "  \"terrain\": " + text(t.name) + ",\n";
    out += "  \"width\": " + std::to_string(t.width) + ",\n";
    out += "  \"height\": " + std::to_string(t.height) + ",\n";
    out += "  \"detailLevel\": " + std::to_string(t.detailLevel) + ",\n";
    out += "  \"eye\": " + vec(view.eye) + ",\n";
    out += "  \"window\": [" + std::to_string(view.viewport[2]) + ", " + std::to_string(view.viewport[3]) + "],\n";
    out += "  \"leaves\": " + std::to_string(r.leaves) + ",\n";
    out += "  \"refined\": " + std::to_string(r.refined) + ",\n";
    out += "  \"culled\": " + std::to_string(r.culled) + ",\n";
    out += "  \"vertices\": " + std::to_string(mesh.asset.vertexCount) + ",\n";
    out += "  \"faces\": " + std::to_string(mesh.asset.faceCount) + ",\n";
    out += "  \"tJunctions\": " + std::to_string(countTerrainTJunctions(mesh, t.width, t.height)) + ",\n";
    out += "  \"instances\": [";
    for (int32_t i = 0; i < t.instanceCount; ++i) {
        const TerrainInstance& in = t.instances[size_t(i)];
        // The drawing skips indices outside the model's objects; so does the name.
        const bool drawn = in.object >= 0 && size_t(in.object) + 1 < scene.objects.size();
        out += i ? ",\n    " : "\n    ";
        out += "{\"object\": " + std::to_string(in.object) +
               ", \"name\": " + (drawn ? text(scene.objects[size_t(in.object)].asset.name) : "null") +
               ", \"angle\": " + number(in.angle) + ", \"position\": " + vec(in.position) + "}";
    }
    // An empty list closes as [] on the same line; otherwise each instance sits on its own
    // indented line.
    out += t.instanceCount ? "\n  ]\n}\n" : "]\n}\n";
    return out;
}

int terrainLodCommand(const std::vector<std::string>& args) {
    std::vector<std::string> words;
    Vec3 eye, target;
    bool haveEye = false, haveTarget = false;
    int32_t w = 640, h = 480;
    // Options may come before, between or after the words, and a repeated option keeps its last
    // value.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--eye" || a == "--target" || a == "--window") {
            if (i + 1 >= args.size()) return terrainUsage(a + " needs a value");
            const std::string& v = args[++i];
            if (a == "--window") {
                if (!parseWindow(v, w, h)) return terrainUsage("--window wants WxH, not \"" + v + "\"");
            } else if (!parseVec(v, a == "--eye" ? eye : target)) {
                return terrainUsage(a + " wants X,Y,Z, not \"" + v + "\"");
            } else {
                (a == "--eye" ? haveEye : haveTarget) = true;
            }
        } else if (a.rfind("--", 0) == 0) {
            return terrainUsage("unknown option " + a);
        } else {
            words.push_back(a);
        }
    }
    if (words.empty() || words.size() > 2) return terrainUsage("lod takes [DIR] NAME");
    if (!haveEye || !haveTarget) return terrainUsage("lod needs --eye and --target");
    Vec3 look = target - eye;
    // The view is checked before any folder is entered. ViewTolerance bounds the eye-target
    // distance and, after normalising, how close |z| may come to 1.
    if (vec3Length(look) < ViewTolerance) return terrainUsage("eye and target are one point");
    vec3Normalize(look);
    if (std::fabs(look.z) >= 1.0f - ViewTolerance) return terrainUsage("the camera cannot look straight up or down");
    // With only a name, the default production folder is used.
    const std::string dir = words.size() == 2 ? words[0] : defaultProductionFolder();
    int status = 0;
    const LodTerrain* t = buildNamedTerrain(dir, words.back(), status);
    // status already holds 1 or 2 from buildNamedTerrain.
    if (!t) return status;

    TerrainView view;
    view.eye = eye;
    view.modelview = terrainLookAt(eye, target);
    // The player's projection with its default display settings (fixed aspect).
    const DisplayDefaults display;
    // The window sets only the viewport, so it changes what counts as a pixel for refinement but
    // not the aspect.
    view.projection = terrainPerspective(display.fieldOfView, FixedProjectionAspect * display.aspectMultiplier,
                                         ProjectionNear, display.farDistance);
    view.viewport = {0, 0, w, h};
    // terrainLodJson takes the terrain by value, so the entry in TerrainList keeps its state.
    const std::string json = terrainLodJson(*t, SceneList[size_t(t->sceneIndex)], view);
    std::fputs(json.c_str(), stdout);
    return 0;
}
