// gltolv-tool check: what the frames ask of the renderer. Walks the main pass's
// frames in the interpreter's order with the COPY grids and particle amounts the
// timeline's OBJCOPY and PARSYS leave behind, and adds up what the RENDERs draw: each
// object's faces (a soft body's rounded ones) times its copies, a shell of them per
// fur layer (as many as a near object gets), and every enabled particle. Terrains are not counted: their detail
// follows the camera, and MaxTerrainCells bounds them.
#include <algorithm>
#include <set>

#include "core/rounding.h"
#include "models/load3ds.h"
#include "render/flex_mesh.h"
#include "render/frame_budget.h"
#include "render/fur_shells.h"
#include "timeline/interpreter.h"
#include "timeline/scene_commands.h"
#include "tools/check/check.h"

namespace check {

// subdivisions below zero means no soft body, so the mesh's own faces are drawn. With 4 curve
// points, each face becomes 3·4 − 5 = 7.
int64_t drawnFaces(const ObjectCost& c) {
    if (c.subdivisions < 0) return c.faces;
    return c.faces * (3 * int64_t(flexCurvePoints(c.subdivisions)) - 5);
}

// One count per object the loader leaves in the scene, in the loader's object order.
std::vector<int64_t> modelFaces(const std::vector<uint8_t>& bytes) {
    Scene scene;
    load3dsBytes(bytes.data(), bytes.size(), scene);
    std::vector<int64_t> faces;
    for (const Object& o : scene.objects) faces.push_back(o.asset.faceCount);
    return faces;
}

namespace {

bool running(const Track& t, int32_t frame) {
    // Both ends of the span are inclusive. startFrame + length is summed in 64 bits so a large
    // length cannot overflow.
    return t.enabled && t.layer <= LastMainLayer && t.length >= 0 && t.startFrame <= frame &&
           int64_t(t.startFrame) + t.length >= frame;
}

// A parameter as the command reads it at this local time (silence for the spectrum).
float number(const Track& t, const Effect& e, const char* name, int32_t localTime) {
    // A missing parameter reads as 0. The null argument gives paramValue no spectrum.
    for (const Param& q : e.params)
        if (q.name == name) return paramValue(q, localTime, t.length, nullptr);
    return 0.0f;
}

std::string text(const Effect& e, const char* name) {
    for (const Param& q : e.params)
        if (q.name == name) return q.text;
    // A missing text parameter is empty, and forScenes then matches no scene.
    return "";
}

struct Cost {
    int64_t polygons = 0;
    int64_t particles = 0;
};

Cost sceneCost(const SceneDef& s, const std::vector<bool>& enabled) {
    Cost cost;
    for (const ObjectCost& c : s.costs) {
        const int64_t faces = drawnFaces(c);
        // Each object costs its drawn faces times its COPY grid, plus one shell of those faces per
        // fur layer at distance 1.0, the nearest case.
        cost.polygons += faces * copyGridCopies(c.copies) + faces * furShellCount(1.0f, c.furLayers);
    }
    for (size_t i = 0; i < s.particleCounts.size(); ++i)
        if (enabled[i]) cost.particles += s.particleCounts[i];
    return cost;
}

// Holds its own copy of the scenes, so grids and amounts set by OBJCOPY and PARSYS persist from
// frame to frame without changing the Production. reported is shared by every warning, so each
// (track, effect) pair warns at most once over the whole walk.
struct Walk {
    CheckReport& report;
    const std::vector<std::string>& trackPlaces;
    std::vector<SceneDef> scenes;             // the timeline changes their grids and amounts
    std::vector<std::vector<bool>> enabled;   // per scene, per particle system
    std::set<std::pair<size_t, size_t>> reported;

    std::string place(size_t track, size_t effect, const Effect& e) const {
        return (track < trackPlaces.size() ? trackPlaces[track] : "track " + std::to_string(track)) + ", effect " +
               std::to_string(effect) + " " + e.type + " " + e.command;
    }

    // Once per effect: a held request or an over-budget frame.
    void warnOnce(size_t track, size_t effect, const Effect& e, const std::string& text) {
        // insert fails for a pair already present, and that pair is then silent.
        if (!reported.insert({track, effect}).second) return;
        report.addAt(Severity::Warning, TimelineName, place(track, effect, e), text);
    }

    template <typename Fn>
    void forScenes(const std::string& name, Fn fn) {
        // Terrain scenes are left out, and an empty name selects nothing.
        if (name.empty()) return;
        for (size_t i = 0; i < scenes.size(); ++i)
            if (!scenes[i].terrain && nameContains(scenes[i].name, name)) fn(i);
    }

    void objCopy(size_t track, size_t k, const Track& t, const Effect& e, int32_t localTime) {
        const std::array<float, 3> asked = {number(t, e, "X", localTime), number(t, e, "Y", localTime),
                                            number(t, e, "Z", localTime)};
        const std::string oname = text(e, "ONAME");
        forScenes(text(e, "NAME"), [&](size_t si) {
            SceneDef& s = scenes[si];
            int64_t polygons = 0;
            // Starts from the scene's whole polygon total under the current grids.
            for (const ObjectCost& c : s.costs) polygons += copyGridPolygons(c.copies, drawnFaces(c));
            for (size_t i = 0; i < s.costs.size(); ++i) {
                if (!upperNameContains(s.objects[i], oname)) continue;
                ObjectCost& c = s.costs[i];
                // Removes this object's share, so its new grid is held to what the other objects
                // leave of MaxSceneCopyPolygons.
                const int64_t others = polygons - copyGridPolygons(c.copies, drawnFaces(c));
                c.copies = holdCopyGrid(asked, drawnFaces(c), MaxSceneCopyPolygons - others);
                if (c.copies != asked)
                    warnOnce(track, k, e,
                             "scene " + quoted(s.name) + ": " +
                                 copyGridHeldText(s.objects[i], drawnFaces(c), asked, c.copies, others) +
                                 " (first at local frame " + std::to_string(localTime) + ")");
                // The running total is updated before the next match. Objects earlier in the list
                // therefore claim budget first, and later ones see what is left.
                polygons = others + copyGridPolygons(c.copies, drawnFaces(c));
            }
        });
    }

    void parSys(size_t track, size_t k, const Track& t, const Effect& e, int32_t localTime) {
        const bool on = number(t, e, "ENABLE", localTime) != 0.0f;
        // The asked amount is rounded and kept between 0 and MaxSystemParticles before any scene
        // limit applies.
        const int32_t asked = std::clamp(nearest(number(t, e, "AMOUNT", localTime)), 0, MaxSystemParticles);
        const std::string pname = text(e, "PNAME");
        forScenes(text(e, "NAME"), [&](size_t si) {
            SceneDef& s = scenes[si];
            int64_t particles = 0;
            for (int32_t n : s.particleCounts) particles += n;
            for (size_t i = 0; i < s.particleSystems.size(); ++i) {
                if (!upperNameContains(s.particleSystems[i], pname)) continue;
                enabled[si][i] = on;
                // A disabled system keeps its stored count and only stops counting in sceneCost.
                if (!on) continue;
                const int64_t others = particles - s.particleCounts[i];
                // The scene's room is floored at 0 and capped at asked. If the other systems leave
                // 300 and 500 are asked, held is 300.
                const int32_t held = int32_t(std::clamp<int64_t>(MaxSceneParticles - others, 0, asked));
                if (held < asked)
                    warnOnce(track, k, e,
                             "scene " + quoted(s.name) + ": " + particlesHeldText(s.particleSystems[i], asked, held));
                s.particleCounts[i] = held;
                particles = others + held;
            }
        });
    }
};

}  // namespace

void checkFrameBudget(CheckReport& report, const TimelineScript& script, const Production& p,
                      const std::vector<std::string>& trackPlaces) {
    Walk walk{report, trackPlaces, p.scenes, {}, {}};
    for (SceneDef& s : walk.scenes) {
        // Resizing lines costs and counts up with the object and system names. Objects whose model
        // was not read get default costs with 0 faces. Every system starts enabled.
        s.costs.resize(s.objects.size());
        s.particleCounts.resize(s.particleSystems.size());
        walk.enabled.emplace_back(s.particleSystems.size(), true);
    }
    // The interpreter's order: layers, then tracks in file order, then effects.
    std::vector<size_t> order;
    for (size_t i = 0; i < script.tracks.size(); ++i)
        if (script.tracks[i].layer <= LastMainLayer) order.push_back(i);
    // The stable sort keeps file order among tracks on the same layer. Tracks above LastMainLayer
    // were dropped just before.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return script.tracks[a].layer < script.tracks[b].layer; });
    // Negative start frames are clamped to 0. If last is before first, no frame is walked.
    const int64_t first = std::max(0, script.startFrame), last = script.endFrame;
    // Long productions are sampled; what the timeline sets stays set between samples.
    const int64_t step = std::max<int64_t>(1, (last - first) / 20000);
    for (int64_t f = first; f <= last; f += step) {
        const int32_t frame = int32_t(f);
        Cost total;
        std::vector<std::pair<size_t, size_t>> renders;
        for (size_t i : order) {
            const Track& t = script.tracks[i];
            if (!running(t, frame)) continue;
            const int32_t localTime = trackLocalTime(t, frame);
            for (size_t k = 0; k < t.effects.size(); ++k) {
                const Effect& e = t.effects[k];
                if (e.type != "SCENE3D") continue;
                // Changes are made in effect order, so a RENDER later in the same frame sees the
                // grids and amounts set before it.
                if (e.command == "OBJCOPY") walk.objCopy(i, k, t, e, localTime);
                else if (e.command == "PARSYS") walk.parSys(i, k, t, e, localTime);
                if (e.command != "RENDER") continue;
                walk.forScenes(text(e, "NAME"), [&](size_t si) {
                    const Cost c = sceneCost(walk.scenes[si], walk.enabled[si]);
                    total.polygons += c.polygons;
                    total.particles += c.particles;
                });
                // Every RENDER is recorded, including one whose name matches no scene, so it can
                // be named if the frame goes over budget.
                renders.emplace_back(i, k);
            }
        }
        // A frame within both budgets warns nothing. Otherwise every RENDER that ran in it is
        // warned, unless already reported at an earlier frame.
        if (total.polygons <= FramePolygonBudget && total.particles <= FrameParticleBudget) continue;
        for (const auto& [i, k] : renders)
            walk.warnOnce(i, k, script.tracks[i].effects[k],
                          "at frame " + std::to_string(frame) + " the frame's scenes ask for about " +
                              std::to_string(total.polygons) + " polygons and " + std::to_string(total.particles) +
                              " particles; this machine's software renderer draws about " +
                              std::to_string(FramePolygonBudget) + " polygons and " +
                              std::to_string(FrameParticleBudget) + " particles in a frame at 30 frames per second");
    }
}

}  // namespace check
