// gltolv-tool check: shadowed scenes count their volumes into a stencil buffer they
// expect at 0, which only the timeline's GL STATE CLEAR (value with bit 4) provides.
// Walks the frames a shadowed RENDER runs in the interpreter's order and warns when
// no stencil clear comes before it in a frame.
#include <algorithm>

#include "core/rounding.h"
#include "timeline/interpreter.h"
#include "tools/check/check.h"

namespace check {

namespace {

constexpr int32_t StencilClearBit = 4;

bool running(const Track& t, int32_t frame) {
    return t.enabled && t.layer <= LastMainLayer && t.length >= 0 && t.startFrame <= frame &&
           int64_t(t.startFrame) + t.length >= frame;
}

const Param* findParam(const Effect& e, const char* name) {
    for (const Param& q : e.params)
        if (q.name == name) return &q;
    return nullptr;
}

// GL STATE CLEAR whose value at this frame clears the stencil buffer. A value that
// follows the music cannot be judged here and counts as a clear.
bool clearsStencil(const Track& t, const Effect& e, int32_t frame) {
    if (e.type != "GL" || e.command != "STATE") return false;
    const Param* name = findParam(e, "NAME");
    const Param* value = findParam(e, "VALUE");
    if (!name || name->text != "CLEAR" || !value) return false;
    if (value->mode == ParamMode::Spectrum) return true;
    return (nearest(paramValue(*value, trackLocalTime(t, frame), t.length, nullptr)) & StencilClearBit) != 0;
}

// The shadowed scene a RENDER effect draws, or null.
const SceneDef* shadowedScene(const Effect& e, const Production& p) {
    if (e.type != "SCENE3D" || e.command != "RENDER") return nullptr;
    for (const Param& q : e.params) {
        if (q.name != "NAME" || q.text.empty()) continue;
        for (const SceneDef& s : p.scenes)
            if (s.shadow && !s.terrain && s.name.find(q.text) != std::string::npos) return &s;
    }
    return nullptr;
}

// Whether a stencil clear runs before effect `effect` of track `track` in this frame,
// walking layers, then tracks in file order, then effects, as the interpreter does.
bool clearedBefore(const TimelineScript& script, size_t track, size_t effect, int32_t frame) {
    const int32_t layer = script.tracks[track].layer;
    for (int32_t l = 0; l <= layer; ++l)
        for (size_t i = 0; i < script.tracks.size(); ++i) {
            const Track& t = script.tracks[i];
            if (t.layer != l || !running(t, frame)) continue;
            for (size_t k = 0; k < t.effects.size(); ++k) {
                if (i == track && k == effect) return false;
                if (clearsStencil(t, t.effects[k], frame)) return true;
            }
        }
    return false;
}

}  // namespace

void checkStencilClears(CheckReport& report, const TimelineScript& script, const Production& p,
                        const std::vector<std::string>& trackPlaces) {
    for (size_t i = 0; i < script.tracks.size(); ++i) {
        const Track& t = script.tracks[i];
        if (!t.enabled || t.layer > LastMainLayer || t.length < 0) continue;
        int64_t first = t.startFrame, last = int64_t(t.startFrame) + t.length;
        if (script.endFrame > 0) last = std::min<int64_t>(last, script.endFrame);
        if (first > last) continue;
        // Long tracks are sampled; the frames where other tracks start and stop are
        // what usually matters, and those are rarely shorter than the step.
        const int64_t step = std::max<int64_t>(1, (last - first) / 20000);
        for (size_t k = 0; k < t.effects.size(); ++k) {
            const SceneDef* scene = shadowedScene(t.effects[k], p);
            if (!scene) continue;
            for (int64_t f = first; f <= last; f += step) {
                if (clearedBefore(script, i, k, int32_t(f))) continue;
                const std::string place = (i < trackPlaces.size() ? trackPlaces[i] : "track " + std::to_string(i)) +
                                          ", effect " + std::to_string(k) + " SCENE3D RENDER";
                report.addAt(Severity::Warning, TimelineName, place,
                             "draws scene " + quoted(scene->name) + " with SHADOW at frame " + std::to_string(f) +
                                 " with no stencil clear (GL STATE CLEAR with 4) before it in that frame; "
                                 "its shadows count on a stencil buffer at 0");
                break;
            }
        }
    }
}

}  // namespace check
