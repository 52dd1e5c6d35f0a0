// The snapshot's draw counters and renderer-written fields as JSON.
#include "app/snapshot_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "render/stats.h"
#include "core/json_text.h"
#include "render/terrain.h"

namespace {
std::string number(double v) { return jsonNumber(v); }

std::string text(const std::string& s) { return jsonText(s); }

std::string vec(const Vec3& v) { return "[" + number(v.x) + ", " + number(v.y) + ", " + number(v.z) + "]"; }

std::string boolean(bool b) { return b ? "true" : "false"; }

// A soft body: the box of its control points and what its last step did.
void flexJson(std::string& out, const Object& o) {
    // Adds nothing when the soft body is off; otherwise appends a "flex" key inside the object's
    // braces.
    if (!o.effects.flex.on) return;
    const FlexBody& b = o.derived.flexBody;
    Vec3 lo, hi;
    for (size_t i = 0; i < b.live.points.size(); ++i) {
        const Vec3& p = b.live.points[i];
        // Point 0 seeds both corners and each later point widens them.
        lo = i ? Vec3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)} : p;
        hi = i ? Vec3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)} : p;
    }
    out += ", \"flex\": {\"pointsMin\": " + vec(lo) + ", \"pointsMax\": " + vec(hi) +
           ", \"attempts\": " + std::to_string(b.stepAttempts) + ", \"contacts\": " + std::to_string(b.stepContacts) +
           ", \"gaveUp\": " + boolean(b.stepGaveUp) + "}";
}

// A furry object: the shells of its last fur draw and a soft body's snapshot ring.
void furJson(std::string& out, const Object& o) {
    if (!o.effects.fur.on) return;
    out += ", \"fur\": {\"shellsDrawn\": " + std::to_string(o.lastFrame.furShellsDrawn) +
           ", \"ringIndex\": " + std::to_string(o.lastFrame.furHistoryIndex) +
           ", \"ringSize\": " + std::to_string(o.derived.furHistory.size()) + "}";
}

void cameraJson(std::string& out, const Scene& s) {
    // An active camera outside the list is written as null, with the index still shown.
    const bool valid = s.activeCamera >= 0 && size_t(s.activeCamera) < s.cameras.size();
    out += "      \"activeCamera\": " + std::to_string(s.activeCamera) + ",\n";
    if (!valid) {
        out += "      \"camera\": null,\n";
        return;
    }
    const Camera& c = s.cameras[size_t(s.activeCamera)];
    // As the last draw placed it; as loaded when the scene was not drawn.
    CameraView v;
    if (s.lastFrame.drawn) {
        v = s.lastFrame.view.camera;
    } else {
        v.eye = c.position;
        v.target = c.target;
        v.roll = c.roll;
    }
    out += "      \"camera\": {\"name\": " + text(c.name) + ", \"eye\": " + vec(v.eye) +
           ", \"target\": " + vec(v.target) + ", \"up\": " + vec(v.up) + ", \"roll\": " + number(v.roll) +
           ", \"zScale\": " + number(c.zScale) + "},\n";
}
// The terrain the scene shows, as its last draw left it; null without one.
void terrainJson(std::string& out, const Scene& s, const std::vector<Scene>& scenes) {
    // The terrain's ground object may belong to another scene: each of the three indices is
    // range-checked, and any failure writes null.
    const bool valid = s.terrainIndex >= 0 && size_t(s.terrainIndex) < TerrainList.size();
    const LodTerrain* t = valid ? &TerrainList[size_t(s.terrainIndex)] : nullptr;
    const Object* ground = nullptr;
    if (t && t->sceneIndex >= 0 && size_t(t->sceneIndex) < scenes.size()) {
        const Scene& own = scenes[size_t(t->sceneIndex)];
        if (t->objectIndex >= 0 && size_t(t->objectIndex) < own.objects.size())
            ground = &own.objects[size_t(t->objectIndex)];
    }
    if (!t || !ground) {
        out += "      \"terrain\": null,\n";
        return;
    }
    out += "      \"terrain\": {\"name\": " + text(t->name) + ", \"vertices\": " + std::to_string(ground->asset.vertexCount) +
           ", \"faces\": " + std::to_string(ground->asset.faceCount) +
           ", \"instances\": " + std::to_string(t->instanceCount) + "},\n";
}
}  // namespace

// The JSON is built by hand: each array item after the first is preceded by a comma, and an empty
// array is closed right after its bracket as "[]".
std::string snapshotStatsJson(int32_t frame, const DrawCounters& n, const std::vector<Scene>& scenes) {
    std::string out = "{\n";
    out += "  \"frame\": " + std::to_string(frame) + ",\n";
    out += "  \"objectsDrawn\": " + std::to_string(n.objects) + ",\n";
    out += "  \"polygonsDrawn\": " + std::to_string(n.polygons) + ",\n";
    out += "  \"particleSystemsDrawn\": " + std::to_string(n.particleSystems) + ",\n";
    out += "  \"scenes\": [";
    for (size_t i = 0; i < scenes.size(); ++i) {
        const Scene& s = scenes[i];
        out += i ? ",\n    {\n" : "\n    {\n";
        out += "      \"name\": " + text(s.name) + ",\n";
        cameraJson(out, s);
        terrainJson(out, s, scenes);
        out += "      \"objects\": [";
        for (size_t k = 0; k < s.objects.size(); ++k) {
            const Object& o = s.objects[k];
            out += k ? ",\n" : "\n";
            out += "        {\"name\": " + text(o.asset.name) + ", \"visible\": " + boolean(o.lastFrame.visible) +
                   ", \"screenFactor\": " + number(o.lastFrame.screenFactor) + ", \"cornerScreen\": [";
            for (size_t c = 0; c < o.lastFrame.cornerScreen.size(); ++c) out += (c ? ", " : "") + vec(o.lastFrame.cornerScreen[c]);
            out += "], \"shadowLights\": [";
            // One flag per light as sceneLightCount reports it, read from lightShadows, which must
            // hold at least that many entries.
            for (size_t l = 0; l < size_t(sceneLightCount(s)); ++l)
                out += (l ? ", " : "") + boolean(o.lastFrame.lightShadows[l]);
            out += "]";
            flexJson(out, o);
            furJson(out, o);
            out += "}";
        }
        out += s.objects.empty() ? "],\n" : "\n      ],\n";
        out += "      \"lights\": [";
        for (size_t k = 0; k < s.lights.size(); ++k) {
            const Light& l = s.lights[k];
            PlacedLight placed;
            placed.position = l.position;
            // The last draw's placement is used only when the scene was drawn and holds this
            // light; otherwise only the loaded position is set.
            if (s.lastFrame.drawn && k < size_t(s.lastFrame.view.lightCount)) placed = s.lastFrame.view.lights[k];
            // Lights without a stored fade get intensity 1.
            const float flare = k < s.lastFrame.flareIntensity.size() ? s.lastFrame.flareIntensity[k] : 1.0f;
            out += k ? ",\n" : "\n";
            out += "        {\"name\": " + text(l.name) + ", \"position\": " + vec(placed.position) +
                   ", \"screenPosition\": " + vec(placed.screenPosition) + ", \"onScreen\": " +
                   boolean(placed.onScreen) + ", \"flareIntensity\": " + number(flare) + "}";
        }
        out += s.lights.empty() ? "],\n" : "\n      ],\n";
        out += "      \"particleSystems\": [";
        for (size_t k = 0; k < s.particleSystems.size(); ++k) {
            const ParticleSystem& p = s.particleSystems[k];
            out += k ? ",\n" : "\n";
            out += "        {\"name\": " + text(p.name) + ", \"drawn\": " + boolean(p.drawn) +
                   ", \"particles\": " + std::to_string(p.particles.size()) + "}";
        }
        // The last array of a scene takes no trailing comma.
        out += s.particleSystems.empty() ? "]\n" : "\n      ]\n";
        out += "    }";
    }
    // An empty scene list closes as "scenes": [].
    out += scenes.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

bool writeSnapshotStats(const std::string& path, int32_t frame) {
    // The global counters are read as they stand and are not reset here.
    const std::string json =
        snapshotStatsJson(frame, {objectsDrawn, polygonsDrawn, particleSystemsDrawn}, SceneList);
    // A path of "-" writes to standard output and always reports success.
    if (path == "-") {
        std::fputs(json.c_str(), stdout);
        return true;
    }
    std::ofstream out(path, std::ios::binary);
    out << json;
    out.close();
    // Checked after close, so a failing final flush also counts as a write failure.
    if (!out) {
        std::fprintf(stderr, "gltolv: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}
