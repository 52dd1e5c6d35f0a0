// The SCENE3D commands that select scenes and retune their records; PARSYS and FUR
// live in scene_commands_particles.cpp and scene_commands_fur.cpp.
#include "timeline/scene_commands.h"

#include <cstdio>
#include <set>

#include "render/distort.h"
#include "render/frame_budget.h"
#include "render/scene_pass.h"
#include "render/terrain.h"
#include "resources/line_messages.h"
#include "timeline/scene_select.h"

namespace {
// Upper-cases ASCII letters only and leaves every other byte as it is; callers apply it to the
// name side alone, so the compared text must already be upper case.
char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
}  // namespace

void reportHeldOnce(const EffectCall& call, const std::string& subject, const std::string& text) {
    // Keyed by the effect's address and the subject; a pair already present returns before any
    // text is built, and the set is never cleared, so each pair prints at most once for the run.
    static std::set<std::pair<const Effect*, std::string>> reported;
    if (!reported.insert({call.effect, subject}).second) return;
    std::string place = "timeline: ";
    // The track index is the pointer's offset into the timeline's track array; a track at
    // tracks.data() + 3 gives "track 3, ". The effect index on the next line is found the same
    // way.
    if (call.timeline && call.track && !call.timeline->tracks.empty())
        place += "track " + std::to_string(call.track - call.timeline->tracks.data()) + ", ";
    if (call.track && call.effect && !call.track->effects.empty())
        place += "effect " + std::to_string(call.effect - call.track->effects.data()) + " ";
    // Appends type and command, for example "SCENE3D OBJCOPY", before the message.
    if (call.effect) place += call.effect->type + " " + call.effect->command;
    std::fprintf(stderr, "%s: %s\n", place.c_str(), printableText(text).c_str());
}

bool nameContains(std::string_view name, std::string_view text) {
    // An empty text is refused outright, because find() of an empty view would match at position
    // 0.
    return !text.empty() && name.find(text) != std::string_view::npos;
}

bool upperNameContains(std::string_view name, std::string_view text) {
    // A text longer than the name can never match; this also leaves at least one start position
    // for the loop.
    if (text.empty() || text.size() > name.size()) return false;
    for (size_t start = 0; start + text.size() <= name.size(); ++start) {
        size_t k = 0;
        while (k < text.size() && upper(name[start + k]) == text[k]) ++k;
        // All characters matched from this start; "box01" against "BOX" succeeds at start 0.
        if (k == text.size()) return true;
    }
    return false;
}

bool upperNameEquals(std::string_view name, std::string_view text) {
    // Only the name is upper-cased, so name "cam" equals "CAM" but a text "cam" never matches
    // anything.
    if (text.empty() || text.size() != name.size()) return false;
    for (size_t k = 0; k < text.size(); ++k)
        if (upper(name[k]) != text[k]) return false;
    return true;
}

// The first equal camera wins; later cameras with the same name are never selected.
int32_t findCameraByName(const Scene& scene, std::string_view text) {
    for (size_t i = 0; i < scene.cameras.size(); ++i)
        if (upperNameEquals(scene.cameras[i].name, text)) return int32_t(i);
    return -1;
}

void renderMatchingScenes(std::string_view name, int32_t frame, int32_t previousFrame,
                          std::span<const int32_t> terrainScenes, SceneDrawFn draw) {
    if (name.empty()) return;
    // The scene's index in SceneList is what terrainScenes holds, so the index is compared, not
    // the name.
    for (size_t i = 0; i < SceneList.size(); ++i) {
        if (!nameContains(SceneList[i].name, name)) continue;
        bool ownedByTerrain = false;
        // Any matching entry marks the scene as terrain-owned; a duplicate entry changes nothing.
        for (int32_t t : terrainScenes) ownedByTerrain |= t == int32_t(i);
        if (!ownedByTerrain) draw(SceneList[i], frame, previousFrame);
    }
}

void sceneRenderCommand(EffectCall& call) {
    // Every NAME of the effect counts, in order; find() registers the read.
    if (!call.find("NAME")) return;
    // A terrain's own scene is drawn by the terrain, through the scenes that name it.
    const std::span<const int32_t> terrainScenes(TerrainOwnedScenes);
    // Each NAME goes through its own pass, so a scene matched by two NAMEs is drawn twice.
    for (const Param& p : call.effect->params)
        if (p.name == "NAME")
            renderMatchingScenes(p.text, call.localTime, call.previousLocalTime, terrainScenes, renderScene);
}

void sceneFogCommand(EffectCall& call) {
    // Read once before the walk, so every selected scene receives identical fog values.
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
        // If no camera has that name, the scene's active camera and z scale stay as they were.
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
    const std::string oname = call.text("ONAME");
    // Stored as given, like the COPY key, unless the scene's grids would make more
    // polygons than a scene may ask for.
    forEachScene(call.text("NAME"), [&](Scene& s) {
        // Running total of the scene's copy polygons, kept current as objects change so later
        // objects see the budget used by earlier ones.
        int64_t polygons = sceneCopyPolygons(s);
        for (Object& o : s.objects) {
            if (!upperNameContains(o.asset.name, oname)) continue;
            // Removes this object's current grid from the total: with 1000 polygons and a
            // 400-polygon grid, the others come to 600.
            const int64_t others = polygons - copyGridPolygons(o.effects.copies.count, o.asset.faceCount);
            o.effects.copies.count = {x, y, z};
            // One is added to each offset, so an offset of 0 gives a spacing of 1.
            o.effects.copies.spacing = {xOff + 1.0f, yOff + 1.0f, zOff + 1.0f};
            o.effects.copies.textureScale = texScale;
            const std::string held = holdObjectCopyGrid(o, others);
            // The subject joins scene and object names, so each object is reported at most once
            // per effect.
            if (!held.empty()) reportHeldOnce(call, s.name + "/" + o.asset.name, "scene \"" + s.name + "\": " + held);
            // Counts the grid as held, not as requested, back into the running total.
            polygons = others + copyGridPolygons(o.effects.copies.count, o.asset.faceCount);
        }
    });
}

void sceneObjDistortCommand(EffectCall& call) {
    const int32_t style = call.integer("STYLE");
    const float ax = call.number("AX"), ay = call.number("AY"), az = call.number("AZ");
    const float sx = call.number("SX"), sy = call.number("SY"), sz = call.number("SZ");
    // The track-local time is passed, so distortion follows the track's own clock.
    const int32_t t = call.localTime;
    forEachObject(call.text("NAME"), call.text("ONAME"),
                  [&](Object& o) { distortObject(o, style, t, ax, ay, az, sx, sy, sz); });
}
