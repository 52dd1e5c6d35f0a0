// gltolv-tool check: the timeline script, effect by effect, against the command
// table and the names the definition file declares.
#include <algorithm>
#include <cmath>

#include "core/clock.h"
#include "timeline/script.h"
#include "timeline/script_raw.h"
#include "tools/check/check.h"

namespace check {

namespace {

enum class Kind { Number, Integer, Flag, Text };

struct ParamSpec {
    const char* name;
    Kind kind;
};

struct CommandSpec {
    const char* type;
    const char* command;
    std::vector<ParamSpec> params;
};

constexpr Kind N = Kind::Number, I = Kind::Integer, F = Kind::Flag, T = Kind::Text;

// Every command the player runs, with the parameters it reads.
const std::vector<CommandSpec>& commandSpecs() {
    static const std::vector<CommandSpec> table = {
        {"SPRITE", "RENDER", {{"NAME", T}, {"DEPTH", F}, {"STYLE", I}, {"PATTERNS", I}, {"SPEED", N}, {"SCALING", N}}},
        {"SPRITE", "ANIMATE", {{"NAME", T}, {"X", N}, {"Y", N}, {"DX", N}, {"DY", N}, {"ROT", N}}},
        {"SPRITE", "COLOR1", {{"NAME", T}, {"R1", N}, {"G1", N}, {"B1", N}, {"R2", N}, {"G2", N}, {"B2", N}}},
        {"SPRITE", "COLOR2", {{"NAME", T}, {"R3", N}, {"G3", N}, {"B3", N}, {"R4", N}, {"G4", N}, {"B4", N}}},
        {"SPRITE", "STATE", {{"NAME", T}, {"FLIPX", F}, {"FLIPY", F}}},
        {"SPRITE", "EXPLODE",
         {{"NAME", T}, {"STRENGTH", N}, {"X", N}, {"Y", N}, {"ROT", N}, {"GX", N}, {"GY", N}, {"XYDAMP", N},
          {"ROTDAMP", N}}},
        {"SPRITE", "EXTENDED",
         {{"NAME", T}, {"STYLE", I}, {"X", N}, {"Y", N}, {"R", N}, {"G", N}, {"B", N}, {"A", N}, {"SPEED", N}}},
        {"SPRITE", "MATERIAL", {{"NAME", T}, {"MATERIALN", T}, {"ENV", T}}},
        {"MOVELIST", "RENDER", {{"NAME", T}, {"NAME2", T}, {"SPEED", N}}},
        {"MOVELIST", "REFRESH", {{"NAME", T}, {"AMOUNT", N}, {"SCALING", N}, {"ROT", N}, {"MODE", F}}},
        {"MOVELIST", "RENDER2PIC", {{"NAME", T}, {"AMOUNT", I}, {"SPEED", N}, {"STYLE", I}}},
        {"GL", "FULLSCREENPOLY", {{"R", N}, {"G", N}, {"B", N}, {"A", N}}},
        {"GL", "CLEARCOLOR", {{"R", N}, {"G", N}, {"B", N}, {"A", N}}},
        {"GL", "STATE", {{"NAME", T}, {"VALUE", N}}},
        {"GL", "VIEWPORT", {{"X", N}, {"Y", N}, {"DX", N}, {"DY", N}}},
        {"GL", "GRAB", {{"NAME", T}, {"X", N}, {"Y", N}, {"TIMEPOS", N}, {"RANGE1", I}, {"RANGE2", I}}},
        {"SCENE3D", "RENDER", {{"NAME", T}}},
        {"SCENE3D", "FOG",
         {{"NAME", T}, {"ENABLE", F}, {"R", N}, {"G", N}, {"B", N}, {"START", N}, {"END", N}, {"DENSITY", N}}},
        {"SCENE3D", "CAM", {{"NAME", T}, {"CNAME", T}, {"ZSCALE", N}}},
        {"SCENE3D", "LIGHT", {{"NAME", T}, {"LNAME", T}, {"R", N}, {"G", N}, {"B", N}, {"SIZE", N}}},
        {"SCENE3D", "PARSYS",
         {{"NAME", T},     {"PNAME", T},    {"AMOUNT", N},   {"LIFETIME", N}, {"RLIFETIME", N},
          {"RPOS", N},     {"RVEC", N},     {"INVERTGROWTH", F}, {"ENABLE", F}, {"SIZE", N},
          {"R", N},        {"G", N},        {"B", N},        {"XPOS", N},     {"YPOS", N},
          {"ZPOS", N},     {"XVEC", N},     {"YVEC", N},     {"ZVEC", N},     {"XGRAV", N},
          {"YGRAV", N},    {"ZGRAV", N},    {"BLENDFUNC", N}}},
        {"SCENE3D", "OBJ", {{"NAME", T}, {"ONAME", T}}},
        {"SCENE3D", "FUR",
         {{"NAME", T}, {"ONAME", T}, {"LAYERS", N}, {"LENGTH", N}, {"STRENGTH", N}, {"XGRAV", N}, {"YGRAV", N},
          {"ZGRAV", N}, {"LAXITY", N}}},
        {"SCENE3D", "OBJCOPY",
         {{"NAME", T}, {"ONAME", T}, {"X", N}, {"Y", N}, {"Z", N}, {"XOFF", N}, {"YOFF", N}, {"ZOFF", N},
          {"TEXSCALE", N}}},
        {"SCENE3D", "OBJDISTORT",
         {{"NAME", T}, {"ONAME", T}, {"STYLE", I}, {"AX", N}, {"AY", N}, {"AZ", N}, {"SX", N}, {"SY", N}, {"SZ", N}}},
    };
    return table;
}

const CommandSpec* findSpec(const std::string& type, const std::string& command) {
    for (const CommandSpec& c : commandSpecs())
        if (type == c.type && command == c.command) return &c;
    return nullptr;
}

bool knownType(const std::string& type) {
    return type == "SPRITE" || type == "MOVELIST" || type == "GL" || type == "SCENE3D";
}

const ParamSpec* findParamSpec(const CommandSpec& c, const std::string& name) {
    for (const ParamSpec& p : c.params)
        if (name == p.name) return &p;
    return nullptr;
}

// GL STATE names and the values that do something (empty: any value).
struct GlStateSpec {
    const char* name;
    std::vector<int32_t> values;
};
const std::vector<GlStateSpec>& glStates() {
    static const std::vector<GlStateSpec> table = {
        {"DEPTHFUNC", {-1, 0, 1}}, {"BLEND", {0, 1}},        {"BLENDFUNC", {0, 1, 2, 3, 4}}, {"ALPHA", {}},
        {"CLEAR", {}},             {"STENCIL", {-1, 0, 1}}, {"STIPPLE", {-1, 0, 1}},
    };
    return table;
}

// Rounding as the player rounds (halves to even), held to int32 so that values from
// the data (1e30, NaN) cannot overflow the conversion.
int32_t roundValue(double x) {
    if (!(x == x)) return 0;
    if (x >= 2147483647.0) return INT32_MAX;
    if (x <= -2147483648.0) return INT32_MIN;
    return nearest(x);
}

// The track's local time `delta` frames after its start, as the interpreter computes
// it, in 64 bits and held to 0 .. INT32_MAX.
int32_t localTimeAfter(const Track& track, int64_t delta) {
    int64_t t = int64_t(roundValue(double(delta) * double(track.speed))) + track.timeOffset;
    return int32_t(std::clamp<int64_t>(t, 0, INT32_MAX));
}

bool contains(const std::vector<int32_t>& set, int32_t v) { return std::find(set.begin(), set.end(), v) != set.end(); }

std::string listText(const std::vector<int32_t>& set) {
    std::string s;
    for (size_t i = 0; i < set.size(); ++i) s += (i ? ", " : "") + std::to_string(set[i]);
    return s;
}

struct EffectCheck {
    CheckReport& report;
    const Production& p;
    const Track& track;
    const Effect& effect;
    std::string place;  // "track 3 \"sky\", effect 1 GL STATE"

    void warn(const std::string& text) const { report.addAt(Severity::Warning, TimelineName, place, text); }
    void warnParam(const Param& param, const std::string& text) const {
        report.addAt(Severity::Warning, TimelineName, place + ", param " + printable(param.name), text);
    }

    const Param* find(const char* name) const {
        for (const Param& q : effect.params)
            if (q.name == name) return &q;
        return nullptr;
    }
    std::string text(const char* name) const {
        const Param* q = find(name);
        return q ? q->text : std::string();
    }

    // The value of a constant parameter; false for the other modes and when absent.
    bool constant(const char* name, float& value) const {
        const Param* q = find(name);
        if (!q || q->mode != ParamMode::Constant) return false;
        value = paramValue(*q, 0, track.length, nullptr);
        return true;
    }

    // The first rounded value outside `allowed` the parameter takes while the track
    // runs, with its local frame. Spectrum parameters follow the music and are not judged.
    bool valueOutside(const Param& param, const std::vector<int32_t>& allowed, int32_t& value, int32_t& frame) const {
        if (param.mode == ParamMode::Spectrum || track.length < 0) return false;
        int32_t a = localTimeAfter(track, 0);
        int32_t b = localTimeAfter(track, track.length);
        int32_t lo = std::min(a, b), hi = std::max(a, b);
        if (param.mode == ParamMode::Constant) hi = lo;
        int64_t step = std::max<int64_t>(1, (int64_t(hi) - lo) / 20000);
        for (int64_t t = lo; t <= hi; t += step) {
            int32_t v = roundValue(paramValue(param, int32_t(t), track.length, nullptr));
            if (!contains(allowed, v)) {
                value = v;
                frame = int32_t(t);
                return true;
            }
        }
        return false;
    }

    void checkRange(const char* name, const std::vector<int32_t>& allowed, const std::string& what,
                    const char* effectText) const {
        const Param* q = find(name);
        if (!q || allowed.empty()) return;
        int32_t value = 0, frame = 0;
        if (valueOutside(*q, allowed, value, frame))
            warnParam(*q, std::to_string(value) + " (at local frame " + std::to_string(frame) + ") is not a " + what +
                              " (" + listText(allowed) + "); " + effectText);
    }

    // The generic parameter checks: known names, text against numbers, modes, limits.
    void checkParams(const CommandSpec& rule) const {
        std::vector<std::string> seen;
        for (const Param& q : effect.params) {
            const ParamSpec* ps = findParamSpec(rule, q.name);
            if (!ps) {
                warnParam(q, "unknown parameter for " + effect.type + " " + effect.command + "; the player ignores it");
                continue;
            }
            bool repeatable = rule.type == std::string("SCENE3D") && rule.command == std::string("RENDER");
            if (std::find(seen.begin(), seen.end(), q.name) != seen.end()) {
                if (!repeatable) warnParam(q, "is given more than once; the player reads the first");
                continue;
            }
            seen.push_back(q.name);
            if (ps->kind == Kind::Text) {
                // An empty NAME2, MATERIALN or ENV is a way to leave something out; an
                // empty NAME only ever selects nothing.
                if (q.text.empty() && q.name == "NAME") warnParam(q, "has no text, so it selects nothing");
                continue;
            }
            if (!q.text.empty())
                warnParam(q, "is a number; its text " + quoted(q.text) + " is ignored");
            int32_t mode = int32_t(q.mode);
            if (q.mode != ParamMode::Constant && q.mode != ParamMode::LinearCurve &&
                q.mode != ParamMode::SplineCurve && q.mode != ParamMode::Sine && q.mode != ParamMode::Spectrum)
                warnParam(q, "mode " + std::to_string(mode) + " has no value; the player uses 0");
            if ((q.mode == ParamMode::LinearCurve || q.mode == ParamMode::SplineCurve) && q.curve.count < 1)
                warnParam(q, "is a curve without keys; the player uses 0");
            if (q.minimum > q.maximum)
                warnParam(q, "min is above max; every value is limited to one of them");
        }
    }

    template <typename T, typename GetName>
    std::vector<const T*> selectByPart(const std::vector<T>& items, const std::string& part, GetName name) const {
        std::vector<const T*> out;
        if (part.empty()) return out;
        for (const T& item : items)
            if (name(item).find(part) != std::string::npos) out.push_back(&item);
        return out;
    }

    // NAME of SPRITE, MOVELIST and SCENE3D: a part of one or more names.
    bool needName(const char* kind, size_t matches) const {
        const Param* q = find("NAME");
        if (!q) {
            warn(std::string("has no NAME parameter; it selects no ") + kind);
            return false;
        }
        if (q->text.empty()) return false;  // reported with the parameters
        if (matches == 0) {
            warnParam(*q, quoted(q->text) + " matches no " + kind + "; the effect does nothing");
            return false;
        }
        return true;
    }

    void checkMaterialName(const char* name, const char* effectText) const {
        const Param* q = find(name);
        if (!q || q->text.empty()) return;
        if (findMaterialDef(p, q->text, p.materials.size()) < 0)
            warnParam(*q, "no material is named " + quoted(q->text) + "; " + effectText);
    }

    void sprite() const {
        auto sprites = selectByPart(p.sprites, text("NAME"), [](const SpriteDef& s) { return s.name; });
        if (!needName("sprite", sprites.size())) return;
        const std::string& c = effect.command;
        if (c == "RENDER") {
            checkRange("STYLE", {0, 1, 2, 3, 4}, "sprite style", "the sprite is not drawn");
        } else if (c == "EXTENDED") {
            checkRange("STYLE", {0, 1, 2, 3, 4, 5}, "grid style", "the grid is left as it is");
            if (std::none_of(sprites.begin(), sprites.end(), [](const SpriteDef* s) { return s->columns > 0; }))
                warn("no sprite " + quoted(text("NAME")) + " selects has a grid; EXTENDED does nothing");
        } else if (c == "EXPLODE") {
            if (std::none_of(sprites.begin(), sprites.end(),
                             [](const SpriteDef* s) { return s->columns > 1 && s->rows > 1; }))
                warn("no sprite " + quoted(text("NAME")) + " selects has grid cells; EXPLODE does nothing");
        } else if (c == "MATERIAL") {
            checkMaterialName("MATERIALN", "the sprites keep their texture");
            const Param* env = find("ENV");
            if (env && !env->text.empty() && env->text != "MODULATE" && env->text != "REPLACE")
                warnParam(*env, quoted(env->text) + " is not MODULATE or REPLACE; the texture mode stays as it was");
        }
    }

    void moveList() const {
        auto lists = selectByPart(p.moveLists, text("NAME"), [](const MoveListDef& m) { return m.name; });
        if (!needName("move list", lists.size())) return;
        if (effect.command == "RENDER") {
            const Param* q = find("NAME2");
            std::string name2 = q ? q->text : std::string();
            bool found = std::any_of(p.moveLists.begin(), p.moveLists.end(),
                                     [&](const MoveListDef& m) { return m.name == name2; });
            if (!q) warn("has no NAME2 parameter; the picture is uploaded without the warp");
            // NAME2 equal to NAME warps each list through its own next table.
            else if (!name2.empty() && !found && name2 != text("NAME"))
                warnParam(*q, "no move list is named " + quoted(name2) + "; the picture is uploaded without the warp");
        } else if (effect.command == "RENDER2PIC") {
            checkRange("STYLE", {0, 1, 10, 11}, "painting style", "only the picture is painted");
        }
    }

    void gl() const {
        const std::string& c = effect.command;
        if (c == "STATE") {
            const Param* q = find("NAME");
            if (!q) {
                warn("has no NAME parameter; it does nothing");
                return;
            }
            if (q->text.empty()) return;
            auto it = std::find_if(glStates().begin(), glStates().end(),
                                   [&](const GlStateSpec& s) { return q->text == s.name; });
            if (it == glStates().end()) {
                warnParam(*q, quoted(q->text) +
                                  " is not a GL state (DEPTHFUNC, BLEND, BLENDFUNC, ALPHA, CLEAR, STENCIL, "
                                  "STIPPLE); the effect does nothing");
                return;
            }
            checkRange("VALUE", it->values, std::string(it->name) + " value", "the effect does nothing");
        } else if (c == "GRAB") {
            grab();
        }
    }

    void grab() const {
        const Param* q = find("NAME");
        if (!q) {
            warn("has no NAME parameter; it copies into no texture");
            return;
        }
        if (q->text.empty()) return;
        int m = findMaterialDef(p, q->text, p.materials.size());
        if (m < 0) {
            warnParam(*q, "no material is named " + quoted(q->text) + "; nothing is copied");
            return;
        }
        const MaterialDef& mat = p.materials[size_t(m)];
        float x = 0, y = 0, timePos = 0;
        if (mat.width > 0 && constant("X", x) && constant("Y", y) &&
            (roundValue(x) > mat.width || roundValue(y) > mat.height))
            report.addAt(Severity::Error, TimelineName, place,
                         "grabs " + std::to_string(roundValue(x)) + "x" + std::to_string(roundValue(y)) +
                             " pixels into material " + quoted(mat.name) + " of " + std::to_string(mat.width) + "x" +
                             std::to_string(mat.height) + "; the copy fails");
        float r1 = 0, r2 = 0;
        if (constant("TIMEPOS", timePos) && timePos > 0 && constant("RANGE1", r1) && constant("RANGE2", r2) &&
            roundValue(r1) > roundValue(r2))
            warn("RANGE1 " + std::to_string(roundValue(r1)) + " is above RANGE2 " + std::to_string(roundValue(r2)) +
                 "; the picture it renders draws no layer");
    }

    std::vector<const SceneDef*> selectedScenes(const std::string& name) const {
        return selectByPart(p.scenes, name, [](const SceneDef& s) { return s.name; });
    }

    // ONAME, LNAME, PNAME (part of a name) or CNAME (exact) within the selected scenes,
    // judged only when every selected scene's names are known.
    void checkInner(const std::vector<const SceneDef*>& scenes, const char* param, const char* kind,
                    std::vector<std::string> SceneDef::*names, bool exact) const {
        const Param* q = find(param);
        if (!q || q->text.empty()) return;
        bool any = false;
        for (const SceneDef* s : scenes) {
            if (!s->namesKnown) return;
            for (const std::string& n : s->*names)
                if (exact ? n == q->text : n.find(q->text) != std::string::npos) any = true;
        }
        if (!any) warnParam(*q, quoted(q->text) + " matches no " + kind + " of the selected scenes; the effect does nothing");
    }

    void scene() const {
        const std::string& c = effect.command;
        if (c == "RENDER") {
            bool anyName = false;
            for (const Param& q : effect.params) {
                if (q.name != "NAME" || q.text.empty()) continue;
                anyName = true;
                auto scenes = selectedScenes(q.text);
                if (scenes.empty())
                    warnParam(q, quoted(q.text) + " matches no scene; nothing is drawn for it");
                else if (std::all_of(scenes.begin(), scenes.end(), [](const SceneDef* s) { return s->terrain; }))
                    warnParam(q, quoted(q.text) + " matches only terrain scenes, which RENDER does not draw");
            }
            if (!anyName && !find("NAME")) warn("has no NAME parameter; it draws no scene");
            return;
        }
        auto scenes = selectedScenes(text("NAME"));
        if (!needName("scene", scenes.size())) return;
        if (c == "CAM") checkInner(scenes, "CNAME", "camera", &SceneDef::cameras, true);
        else if (c == "LIGHT") checkInner(scenes, "LNAME", "light", &SceneDef::lights, false);
        else if (c == "PARSYS") {
            checkInner(scenes, "PNAME", "particle system", &SceneDef::particleSystems, false);
            checkRange("BLENDFUNC", {0, 1, 2, 3, 4}, "blend function", "the blend factors stay as they were");
        } else if (c == "OBJ" || c == "FUR" || c == "OBJCOPY" || c == "OBJDISTORT") {
            checkInner(scenes, "ONAME", "object", &SceneDef::objects, false);
            if (c == "OBJDISTORT") checkRange("STYLE", {-1, 0, 1, 2}, "distortion style", "the object is left as it is");
        }
    }
};

std::string trackPlace(size_t index, const RawScript& raw) {
    std::string s = "track " + std::to_string(index);
    if (index < raw.tracks.size() && !raw.tracks[index].label.empty()) s += " " + quoted(raw.tracks[index].label);
    return s;
}

}  // namespace

TimelineCounts checkTimeline(CheckReport& report, const std::vector<uint8_t>& bytes, const Production& p) {
    TimelineCounts counts;
    TimelineScript script;
    ScriptLoadResult loaded = parseTimeline(script, bytes.data(), bytes.size());
    RawScript raw;
    readRawScript(bytes.data(), bytes.size(), raw);
    if (!loaded.complete)
        report.add(Severity::Error, TimelineName, 0,
                   "the script ends early (" + std::to_string(bytes.size()) +
                       " bytes); the player keeps only the tracks read completely");
    else if (loaded.bytesUsed < bytes.size())
        report.add(Severity::Warning, TimelineName, 0,
                   std::to_string(bytes.size() - loaded.bytesUsed) + " bytes after the last track are ignored");
    if (script.endFrame <= 0)
        report.add(Severity::Error, TimelineName, 0,
                   "the end time is frame " + std::to_string(script.endFrame) +
                       "; the player draws nothing and stops at once");
    else if (script.endFrame < script.startFrame)
        report.add(Severity::Warning, TimelineName, 0,
                   "the end (frame " + std::to_string(script.endFrame) + ") comes before the start (frame " +
                       std::to_string(script.startFrame) + ")");
    if (script.tracks.empty()) report.add(Severity::Warning, TimelineName, 0, "the script has no tracks");

    // Layers above 63 are drawn only inside a GRAB's picture of another moment.
    std::vector<std::pair<int32_t, int32_t>> grabRanges;
    for (const Track& t : script.tracks)
        for (const Effect& e : t.effects) {
            if (e.type != "GL" || e.command != "GRAB") continue;
            EffectCheck probe{report, p, t, e, ""};
            float r1 = 0, r2 = 0;
            if (probe.constant("RANGE1", r1) && probe.constant("RANGE2", r2))
                grabRanges.emplace_back(roundValue(r1), roundValue(r2));
        }

    for (size_t i = 0; i < script.tracks.size(); ++i) {
        const Track& t = script.tracks[i];
        const std::string place = trackPlace(i, raw);
        ++counts.tracks;
        if (t.layer > 63 && std::none_of(grabRanges.begin(), grabRanges.end(), [&](const auto& r) {
                return r.first <= t.layer && t.layer <= r.second;
            }))
            report.addAt(Severity::Warning, TimelineName, place,
                         "layer " + std::to_string(t.layer) + " is above 63; the player never draws it");
        if (t.length < 0)
            report.addAt(Severity::Warning, TimelineName, place, "its length is negative; the track is never drawn");
        else if (t.startFrame > script.endFrame && script.endFrame > 0)
            report.addAt(Severity::Warning, TimelineName, place,
                         "starts after the end of the production (frame " + std::to_string(script.endFrame) +
                             "); the track is never drawn");
        for (size_t k = 0; k < t.effects.size(); ++k) {
            const Effect& e = t.effects[k];
            ++counts.effects;
            EffectCheck check{report, p, t, e,
                              place + ", effect " + std::to_string(k) + " " + printable(e.type) + " " +
                                  printable(e.command)};
            if (!knownType(e.type)) {
                check.warn("unknown effect type " + quoted(e.type) + "; the effect does nothing");
                continue;
            }
            const CommandSpec* rule = findSpec(e.type, e.command);
            if (!rule) {
                check.warn(e.type + " has no command " + quoted(e.command) + "; the effect does nothing");
                continue;
            }
            check.checkParams(*rule);
            if (e.type == "SPRITE") check.sprite();
            else if (e.type == "MOVELIST") check.moveList();
            else if (e.type == "GL") check.gl();
            else check.scene();
        }
    }
    return counts;
}

}  // namespace check
