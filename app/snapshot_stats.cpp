// The snapshot's draw counters and renderer-written fields as JSON.
#include "app/snapshot_stats.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "render/stats.h"
#include "render/terrain.h"

namespace {
std::string number(double v) {
    if (!std::isfinite(v)) return "null";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

std::string text(const std::string& s) {
    std::string q = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            q += '\\';
            q += char(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            q += buf;
        } else {
            q += char(c);
        }
    }
    return q + "\"";
}

std::string vec(const Vec3& v) { return "[" + number(v.x) + ", " + number(v.y) + ", " + number(v.z) + "]"; }

std::string boolean(bool b) { return b ? "true" : "false"; }

void cameraJson(std::string& out, const Scene& s) {
    const bool valid = s.activeCamera >= 0 && size_t(s.activeCamera) < s.cameras.size();
    out += "      \"activeCamera\": " + std::to_string(s.activeCamera) + ",\n";
    if (!valid) {
        out += "      \"camera\": null,\n";
        return;
    }
    const Camera& c = s.cameras[size_t(s.activeCamera)];
    out += "      \"camera\": {\"name\": " + text(c.name) + ", \"eye\": " + vec(c.position) +
           ", \"target\": " + vec(c.target) + ", \"up\": " + vec(c.up) + ", \"roll\": " + number(c.roll) +
           ", \"zScale\": " + number(c.zScale) + "},\n";
}
// The terrain the scene shows, as its last draw left it; null without one.
void terrainJson(std::string& out, const Scene& s, const std::vector<Scene>& scenes) {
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
    out += "      \"terrain\": {\"name\": " + text(t->name) + ", \"vertices\": " + std::to_string(ground->vertexCount) +
           ", \"faces\": " + std::to_string(ground->faceCount) +
           ", \"instances\": " + std::to_string(t->instanceCount) + "},\n";
}
}  // namespace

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
            out += "        {\"name\": " + text(o.name) + ", \"visible\": " + boolean(o.visible) +
                   ", \"screenFactor\": " + number(o.screenFactor) + ", \"cornerScreen\": [";
            for (size_t c = 0; c < o.cornerScreen.size(); ++c) out += (c ? ", " : "") + vec(o.cornerScreen[c]);
            out += "]}";
        }
        out += s.objects.empty() ? "],\n" : "\n      ],\n";
        out += "      \"lights\": [";
        for (size_t k = 0; k < s.lights.size(); ++k) {
            const Light& l = s.lights[k];
            out += k ? ",\n" : "\n";
            out += "        {\"name\": " + text(l.name) + ", \"position\": " + vec(l.position) +
                   ", \"screenPosition\": " + vec(l.screenPosition) + ", \"onScreen\": " + boolean(l.onScreen) + "}";
        }
        out += s.lights.empty() ? "]\n" : "\n      ]\n";
        out += "    }";
    }
    out += scenes.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

bool writeSnapshotStats(const std::string& path, int32_t frame) {
    const std::string json =
        snapshotStatsJson(frame, {objectsDrawn, polygonsDrawn, particleSystemsDrawn}, SceneList);
    if (path == "-") {
        std::fputs(json.c_str(), stdout);
        return true;
    }
    std::ofstream out(path, std::ios::binary);
    out << json;
    out.close();
    if (!out) {
        std::fprintf(stderr, "gltolv: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}
