// The SCENE3D commands that select scenes and retune their records; PARSYS and FUR
// live in scene_commands_particles.cpp and scene_commands_fur.cpp.
#include "timeline/scene_commands.h"

#include "render/distort.h"
#include "render/scene_pass.h"
#include "render/terrain.h"
#include "timeline/scene_select.h"

namespace {
char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
}  // namespace

bool nameContains(std::string_view name, std::string_view text) {
    return !text.empty() && name.find(text) != std::string_view::npos;
}

bool upperNameContains(std::string_view name, std::string_view text) {
    if (text.empty() || text.size() > name.size()) return false;
    for (size_t start = 0; start + text.size() <= name.size(); ++start) {
        size_t k = 0;
        while (k < text.size() && upper(name[start + k]) == text[k]) ++k;
        if (k == text.size()) return true;
    }
    return false;
}

bool upperNameEquals(std::string_view name, std::string_view text) {
    if (text.empty() || text.size() != name.size()) return false;
    for (size_t k = 0; k < text.size(); ++k)
        if (upper(name[k]) != text[k]) return false;
    return true;
}

int32_t findCameraByName(const Scene& scene, std::string_view text) {
    for (size_t i = 0; i < scene.cameras.size(); ++i)
        if (upperNameEquals(scene.cameras[i].name, text)) return int32_t(i);
    return -1;
}

void renderMatchingScenes(std::string_view name, int32_t frame, int32_t previousFrame,
                          std::span<const int32_t> terrainScenes, SceneDrawFn draw) {
    if (name.empty()) return;
    for (size_t i = 0; i < SceneList.size(); ++i) {
        if (!nameContains(SceneList[i].name, name)) continue;
        bool ownedByTerrain = false;
        for (int32_t t : terrainScenes) ownedByTerrain |= t == int32_t(i);
        if (!ownedByTerrain) draw(SceneList[i], frame, previousFrame);
    }
}

void sceneRenderCommand(EffectCall& call) {
    // Every NAME of the effect counts, in order; find() registers the read.
    if (!call.find("NAME")) return;
    // A terrain's own scene is drawn by the terrain, through the scenes that name it.
    const std::span<const int32_t> terrainScenes(TerrainOwnedScenes);
    for (const Param& p : call.effect->params)
        if (p.name == "NAME")
            renderMatchingScenes(p.text, call.localTime, call.previousLocalTime, terrainScenes, renderScene);
}

void sceneFogCommand(EffectCall& call) {
    const bool enable = call.flag("ENABLE");
    const float r = call.number("R"), g = call.number("G"), b = call.number("B");
    const float start = call.number("START"), end = call.number("END"), density = call.number("DENSITY");
    forEachScene(call.text("NAME"), [&](Scene& s) {
        s.fogOn = enable;
        s.fogColour = {r, g, b};
        s.fogStart = start;
        s.fogEnd = end;
        s.fogDensity = density;
    });
}

void sceneCamCommand(EffectCall& call) {
    const std::string cname = call.text("CNAME");
    const float zScale = call.number("ZSCALE");
    forEachScene(call.text("NAME"), [&](Scene& s) {
        const int32_t i = findCameraByName(s, cname);
        if (i < 0) return;
        s.activeCamera = i;
        s.cameras[size_t(i)].zScale = zScale;
    });
}

void sceneLightCommand(EffectCall& call) {
    const std::string lname = call.text("LNAME");
    const float r = call.number("R"), g = call.number("G"), b = call.number("B"), size = call.number("SIZE");
    forEachScene(call.text("NAME"), [&](Scene& s) {
        for (Light& l : s.lights)
            if (upperNameContains(l.name, lname)) {
                l.colour = {r, g, b};
                l.glowSize = size;
            }
    });
}

void sceneObjCommand(EffectCall& call) {
    // Selects like the other object commands and changes nothing.
    forEachObject(call.text("NAME"), call.text("ONAME"), [](Object&) {});
}

void sceneObjCopyCommand(EffectCall& call) {
    const float x = call.number("X"), y = call.number("Y"), z = call.number("Z");
    const float xOff = call.number("XOFF"), yOff = call.number("YOFF"), zOff = call.number("ZOFF");
    const float texScale = call.number("TEXSCALE");
    // Stored as given, like the COPY key; the scene pass bounds the grid it draws.
    forEachObject(call.text("NAME"), call.text("ONAME"), [&](Object& o) {
        o.effects.copies.count = {x, y, z};
        o.effects.copies.spacing = {xOff + 1.0f, yOff + 1.0f, zOff + 1.0f};
        o.effects.copies.textureScale = texScale;
    });
}

void sceneObjDistortCommand(EffectCall& call) {
    const int32_t style = call.integer("STYLE");
    const float ax = call.number("AX"), ay = call.number("AY"), az = call.number("AZ");
    const float sx = call.number("SX"), sy = call.number("SY"), sz = call.number("SZ");
    const int32_t t = call.localTime;
    forEachObject(call.text("NAME"), call.text("ONAME"),
                  [&](Object& o) { distortObject(o, style, t, ax, ay, az, sx, sy, sz); });
}
