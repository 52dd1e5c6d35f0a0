// gltolv-tool check: the timeline script, effect by effect, against the command
// table and the names the definition file declares.
#include <algorithm>
#include <span>

#include "core/rounding.h"
#include "timeline/command_table.h"
#include "timeline/interpreter.h"
#include "timeline/script.h"
#include "timeline/script_raw.h"
#include "tools/check/check.h"

namespace check {

namespace {

// The last frame the track runs (start + length), held to the int32 frames the player counts.
int32_t lastFrame(const Track& track) {
    // The sum is formed in 64 bits and then clamped. For example, a start of INT32_MAX-10 with
    // length 100 yields INT32_MAX instead of wrapping negative.
    return int32_t(std::clamp<int64_t>(int64_t(track.startFrame) + track.length, INT32_MIN, INT32_MAX));
}

bool contains(std::span<const int32_t> set, int32_t v) { return std::find(set.begin(), set.end(), v) != set.end(); }

// Joins the values with ", ", for example {0, 1, 2} gives "0, 1, 2". An empty set gives an empty
// string.
std::string listText(std::span<const int32_t> set) {
    std::string s;
    for (size_t i = 0; i < set.size(); ++i) s += (i ? ", " : "") + std::to_string(set[i]);
    return s;
}

// "A, B or C" with `last` as the last joint, "A, B, C" with ", ".
std::string wordsText(std::span<const ParamWord> words, const char* last) {
    // For example, three words A, B and C with " or " give "A, B or C". A single word gives just
    // "A".
    std::string s;
    for (size_t i = 0; i < words.size(); ++i)
        s += std::string(i == 0 ? "" : i + 1 == words.size() ? last : ", ") + words[i].text;
    return s;
}

// Bundles the references needed to judge one effect. It holds references only, so it must not
// outlive the report, production, track, effect and command row it was built from.
struct EffectCheck {
    CheckReport& report;
    const Production& p;
    const Track& track;
    const Effect& effect;
    const CommandRow& row;
    std::string place;  // "track 3 \"sky\", effect 1 GL STATE"

    void warn(const std::string& text) const { report.addAt(Severity::Warning, TimelineName, place, text); }
    void warnParam(const Param& param, const std::string& text) const {
        // Reports at the effect's place with the parameter name appended, passed through printable
        // so odd bytes in the name cannot garble the report.
        report.addAt(Severity::Warning, TimelineName, place + ", param " + printable(param.name), text);
    }

    // Returns the first parameter with that name, which matches the player reading the first of
    // repeated parameters.
    const Param* find(const char* name) const {
        for (const Param& q : effect.params)
            if (q.name == name) return &q;
        return nullptr;
    }
    // An absent parameter and an empty one both give "", so callers that must tell them apart use
    // find instead.
    std::string text(const char* name) const {
        const Param* q = find(name);
        return q ? q->text : std::string();
    }

    // The value of a constant parameter; false for the other modes and when absent.
    bool constant(const char* name, float& value) const {
        const Param* q = find(name);
        if (!q || q->mode != ParamMode::Constant) return false;
        // A constant does not depend on time, so evaluating at local time 0 gives its value
        // everywhere.
        value = paramValue(*q, 0, track.length, nullptr);
        return true;
    }

    // The first rounded value outside `allowed` the parameter takes while the track
    // runs, with its local frame. Spectrum parameters follow the music and are not judged.
    bool valueOutside(const Param& param, std::span<const int32_t> allowed, int32_t& value, int32_t& frame) const {
        // Tracks with negative length never run, so there are no values to judge.
        if (param.mode == ParamMode::Spectrum || track.length < 0) return false;
        int32_t a = trackLocalTime(track, track.startFrame);
        int32_t b = trackLocalTime(track, lastFrame(track));
        // Both ends go through trackLocalTime and are then ordered, because that mapping may run
        // the range in either direction.
        int32_t lo = std::min(a, b), hi = std::max(a, b);
        if (param.mode == ParamMode::Constant) hi = lo;
        // At most about 20000 samples are taken. For example, a range of 0-100000 gives a step of
        // 5, so a value outside the allowed set for fewer than 5 frames can be missed.
        int64_t step = std::max<int64_t>(1, (int64_t(hi) - lo) / 20000);
        for (int64_t t = lo; t <= hi; t += step) {
            // Values are rounded with nearest before comparison, so 2.4 counts as 2 and 2.6 counts
            // as 3.
            int32_t v = nearest(paramValue(param, int32_t(t), track.length, nullptr));
            if (!contains(allowed, v)) {
                value = v;
                frame = int32_t(t);
                return true;
            }
        }
        return false;
    }

    // A parameter whose rounded value the player acts on only for `allowed`.
    void checkValues(const char* name, std::span<const int32_t> allowed, const std::string& what,
                     const char* effectText) const {
        const Param* q = find(name);
        // An empty allowed list means the table places no restriction on the value, so nothing is
        // checked.
        if (!q || allowed.empty()) return;
        int32_t value = 0, frame = 0;
        if (valueOutside(*q, allowed, value, frame))
            warnParam(*q, std::to_string(value) + " (at local frame " + std::to_string(frame) + ") is not a " + what +
                              " (" + listText(allowed) + "); " + effectText);
    }
    // The same with the values the command table gives the parameter.
    void checkValues(const char* name, const std::string& what, const char* effectText) const {
        const CommandParam* rule = findCommandParam(row, name);
        // A parameter the command table does not describe is left alone here, since checkParams
        // already reports it as unknown.
        if (rule) checkValues(name, rule->values, what, effectText);
    }

    // The generic parameter checks: known names, text against numbers, modes, limits.
    void checkParams() const {
        // seen holds the known names already checked, so later copies of a name only get the
        // repeat warning and not the full checks again.
        std::vector<std::string> seen;
        for (const Param& q : effect.params) {
            const CommandParam* rule = findCommandParam(row, q.name);
            // Unknown names are never added to seen, so each copy of an unknown parameter gets its
            // own warning.
            if (!rule) {
                warnParam(q, "unknown parameter for " + effect.type + " " + effect.command + "; the player ignores it");
                continue;
            }
            if (std::find(seen.begin(), seen.end(), q.name) != seen.end()) {
                if (!rule->repeats) warnParam(q, "is given more than once; the player reads the first");
                continue;
            }
            seen.push_back(q.name);
            // Text parameters skip the numeric checks below: mode, curve keys and limits only
            // matter for numbers.
            if (rule->kind == ParamKind::Text) {
                // An empty NAME2, MATERIALN or ENV is a way to leave something out; an
                // empty NAME only ever selects nothing.
                if (q.text.empty() && q.name == "NAME") warnParam(q, "has no text, so it selects nothing");
                continue;
            }
            if (!q.text.empty())
                warnParam(q, "is a number; its text " + quoted(q.text) + " is ignored");
            // The mode is printed as an integer because the checks below accept a value that is
            // none of the known modes.
            int32_t mode = int32_t(q.mode);
            if (q.mode != ParamMode::Constant && q.mode != ParamMode::LinearCurve &&
                q.mode != ParamMode::SplineCurve && q.mode != ParamMode::Sine && q.mode != ParamMode::Spectrum)
                warnParam(q, "mode " + std::to_string(mode) + " has no value; the player uses 0");
            if ((q.mode == ParamMode::LinearCurve || q.mode == ParamMode::SplineCurve) && q.curve.count < 1)
                warnParam(q, "is a curve without keys; the player uses 0");
            // When min is above max, clamping cannot leave the value between them.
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
        // Returns true only when NAME is present, has text and matches at least one item, so the
        // type-specific checks run only with a real selection.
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
        // A negative index from findMaterialDef means no material has that exact name.
        if (findMaterialDef(p, q->text, p.materials.size()) < 0)
            warnParam(*q, "no material is named " + quoted(q->text) + "; " + effectText);
    }

    void sprite() const {
        auto sprites = selectByPart(p.sprites, text("NAME"), [](const SpriteDef& s) { return s.name; });
        if (!needName("sprite", sprites.size())) return;
        const std::string& c = effect.command;
        if (c == "RENDER") {
            checkValues("STYLE", "sprite style", "the sprite is not drawn");
        } else if (c == "EXTENDED") {
            checkValues("STYLE", "grid style", "the grid is left as it is");
            // checkSprite sets columns only for an accepted grid, so columns > 0 means the sprite
            // has one.
            if (std::none_of(sprites.begin(), sprites.end(), [](const SpriteDef* s) { return s->columns > 0; }))
                warn("no sprite " + quoted(text("NAME")) + " selects has a grid; EXTENDED does nothing");
        } else if (c == "EXPLODE") {
            // Cells need at least 2x2 vertices. For example, a 2x2 grid has one cell, while a 1x5
            // grid has none.
            if (std::none_of(sprites.begin(), sprites.end(),
                             [](const SpriteDef* s) { return s->columns > 1 && s->rows > 1; }))
                warn("no sprite " + quoted(text("NAME")) + " selects has grid cells; EXPLODE does nothing");
        } else if (c == "MATERIAL") {
            checkMaterialName("MATERIALN", "the sprites keep their texture");
            const Param* env = find("ENV");
            const CommandParam* envRule = findCommandParam(row, "ENV");
            // An empty ENV is a deliberate omission, and ENV is judged only when the command table
            // lists its words.
            if (env && envRule && !env->text.empty() && !findParamWord(*envRule, env->text))
                warnParam(*env, quoted(env->text) + " is not " + wordsText(envRule->words, " or ") +
                                    "; the texture mode stays as it was");
        }
    }

    void moveList() const {
        auto lists = selectByPart(p.moveLists, text("NAME"), [](const MoveListDef& m) { return m.name; });
        if (!needName("move list", lists.size())) return;
        if (effect.command == "RENDER") {
            const Param* q = find("NAME2");
            std::string name2 = q ? q->text : std::string();
            // NAME2 must equal a whole move-list name, unlike NAME, which matches any part of a
            // name.
            bool found = std::any_of(p.moveLists.begin(), p.moveLists.end(),
                                     [&](const MoveListDef& m) { return m.name == name2; });
            if (!q) warn("has no NAME2 parameter; the picture is uploaded without the warp");
            // NAME2 equal to NAME warps each list through its own next table.
            else if (!name2.empty() && !found && name2 != text("NAME"))
                warnParam(*q, "no move list is named " + quoted(name2) + "; the picture is uploaded without the warp");
        } else if (effect.command == "RENDER2PIC") {
            checkValues("STYLE", "painting style", "only the picture is painted");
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
            // An empty NAME is already reported by checkParams.
            if (q->text.empty()) return;
            const CommandParam* names = findCommandParam(row, "NAME");
            // Each state word in the command table carries its own list of VALUE numbers that the
            // player acts on.
            const ParamWord* state = names ? findParamWord(*names, q->text) : nullptr;
            if (!state) {
                const std::string states = names ? wordsText(names->words, ", ") : std::string();
                warnParam(*q, quoted(q->text) + " is not a GL state (" + states + "); the effect does nothing");
                return;
            }
            // The allowed set comes from the matched state instead of the VALUE rule, so a value
            // that suits one state can be flagged for another.
            checkValues("VALUE", state->values, std::string(state->text) + " value", "the effect does nothing");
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
        // The size test needs a known material width and constant X and Y. For example, an X of
        // 640.4 rounds to 640, which exceeds a 512-wide material and is reported. The height
        // comparison also depends on mat.width being positive.
        if (mat.width > 0 && constant("X", x) && constant("Y", y) &&
            (nearest(x) > mat.width || nearest(y) > mat.height))
            report.addAt(Severity::Error, TimelineName, place,
                         "grabs " + std::to_string(nearest(x)) + "x" + std::to_string(nearest(y)) +
                             " pixels into material " + quoted(mat.name) + " of " + std::to_string(mat.width) + "x" +
                             std::to_string(mat.height) + "; the copy fails");
        float r1 = 0, r2 = 0;
        // RANGE1 and RANGE2 are compared only when TIMEPOS is a positive constant and both ranges
        // are constants too, for example RANGE1 5 with RANGE2 3.
        if (constant("TIMEPOS", timePos) && timePos > 0 && constant("RANGE1", r1) && constant("RANGE2", r2) &&
            nearest(r1) > nearest(r2))
            warn("RANGE1 " + std::to_string(nearest(r1)) + " is above RANGE2 " + std::to_string(nearest(r2)) +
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
            // One scene with unknown names stops the whole check, because a match could hide in
            // that scene.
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
            // Each NAME with text is judged separately, so one RENDER can report several names.
            for (const Param& q : effect.params) {
                if (q.name != "NAME" || q.text.empty()) continue;
                anyName = true;
                auto scenes = selectedScenes(q.text);
                if (scenes.empty())
                    warnParam(q, quoted(q.text) + " matches no scene; nothing is drawn for it");
                else if (std::all_of(scenes.begin(), scenes.end(), [](const SceneDef* s) { return s->terrain; }))
                    warnParam(q, quoted(q.text) + " matches only terrain scenes, which RENDER does not draw");
            }
            // A NAME that exists but is empty was already reported by checkParams, so only a
            // missing NAME warns here.
            if (!anyName && !find("NAME")) warn("has no NAME parameter; it draws no scene");
            return;
        }
        auto scenes = selectedScenes(text("NAME"));
        if (!needName("scene", scenes.size())) return;
        // Cameras must match exactly, while lights, particle systems and objects match by part of
        // a name.
        if (c == "CAM") checkInner(scenes, "CNAME", "camera", &SceneDef::cameras, true);
        else if (c == "LIGHT") checkInner(scenes, "LNAME", "light", &SceneDef::lights, false);
        else if (c == "PARSYS") {
            checkInner(scenes, "PNAME", "particle system", &SceneDef::particleSystems, false);
            checkValues("BLENDFUNC", "blend function", "the blend factors stay as they were");
        } else if (c == "OBJ" || c == "FUR" || c == "OBJCOPY" || c == "OBJDISTORT") {
            checkInner(scenes, "ONAME", "object", &SceneDef::objects, false);
            if (c == "OBJDISTORT") checkValues("STYLE", "distortion style", "the object is left as it is");
        }
    }
};

std::string trackPlace(size_t index, const RawScript& raw) {
    std::string s = "track " + std::to_string(index);
    // Labels come from the raw read. The index check covers a raw track list shorter than the
    // parsed one.
    if (index < raw.tracks.size() && !raw.tracks[index].label.empty()) s += " " + quoted(raw.tracks[index].label);
    return s;
}

}  // namespace

// Parses the script, reads the raw form of the same bytes for track labels, then checks the
// header, each track, and each effect through EffectCheck. Checks of stencil clears and frame
// budget run last on the whole script, and the returned counts cover every track and effect.
TimelineCounts checkTimeline(CheckReport& report, const std::vector<uint8_t>& bytes, const Production& p) {
    TimelineCounts counts;
    TimelineScript script;
    ScriptLoadResult loaded = parseTimeline(script, bytes.data(), bytes.size());
    RawScript raw;
    readRawScript(bytes.data(), bytes.size(), raw);
    // Trailing bytes are only reported when the parse was complete, since an incomplete parse has
    // no meaningful end position.
    if (!loaded.complete)
        report.add(Severity::Error, TimelineName, 0,
                   "the script ends early (" + std::to_string(bytes.size()) +
                       " bytes); the player keeps only the tracks read completely");
    else if (loaded.bytesUsed < bytes.size())
        report.add(Severity::Warning, TimelineName, 0,
                   std::to_string(bytes.size() - loaded.bytesUsed) + " bytes after the last track are ignored");
    // The start is compared with the end only when the end is positive.
    if (script.endFrame <= 0)
        report.add(Severity::Error, TimelineName, 0,
                   "the end time is frame " + std::to_string(script.endFrame) +
                       "; the player draws nothing and stops at once");
    else if (script.endFrame < script.startFrame)
        report.add(Severity::Warning, TimelineName, 0,
                   "the end (frame " + std::to_string(script.endFrame) + ") comes before the start (frame " +
                       std::to_string(script.startFrame) + ")");
    if (script.tracks.empty()) report.add(Severity::Warning, TimelineName, 0, "the script has no tracks");

    // Layers above the main ones are drawn only inside a GRAB's picture of another moment.
    std::vector<std::pair<int32_t, int32_t>> grabRanges;
    // Ranges from every GRAB anywhere in the script are gathered first, because any of them can
    // make a high layer visible in any track.
    for (const Track& t : script.tracks)
        for (const Effect& e : t.effects) {
            if (e.type != "GL" || e.command != "GRAB") continue;
            EffectCheck probe{report, p, t, e, *findCommandRow(e.type, e.command), ""};
            float r1 = 0, r2 = 0;
            // Only constant ranges are recorded, so a layer covered only by a changing range is
            // still reported. For example, RANGE1 2.6 and RANGE2 7.4 record layers 3-7.
            if (probe.constant("RANGE1", r1) && probe.constant("RANGE2", r2))
                grabRanges.emplace_back(nearest(r1), nearest(r2));
        }

    // trackPlaces is kept at the same index as script.tracks, because the stencil and frame budget
    // checks look places up by track index.
    std::vector<std::string> trackPlaces;
    for (size_t i = 0; i < script.tracks.size(); ++i) {
        const Track& t = script.tracks[i];
        const std::string place = trackPlace(i, raw);
        trackPlaces.push_back(place);
        ++counts.tracks;
        if (t.layer > LastMainLayer && std::none_of(grabRanges.begin(), grabRanges.end(), [&](const auto& r) {
                return r.first <= t.layer && t.layer <= r.second;
            }))
            report.addAt(Severity::Warning, TimelineName, place,
                         "layer " + std::to_string(t.layer) + " is above " + std::to_string(LastMainLayer) +
                             "; the player never draws it");
        // Start after end is judged only when the end is positive, since a non-positive end was
        // already reported as an error.
        if (t.length < 0)
            report.addAt(Severity::Warning, TimelineName, place, "its length is negative; the track is never drawn");
        else if (t.startFrame > script.endFrame && script.endFrame > 0)
            report.addAt(Severity::Warning, TimelineName, place,
                         "starts after the end of the production (frame " + std::to_string(script.endFrame) +
                             "); the track is never drawn");
        for (size_t k = 0; k < t.effects.size(); ++k) {
            const Effect& e = t.effects[k];
            ++counts.effects;
            const std::string effectPlace =
                place + ", effect " + std::to_string(k) + " " + printable(e.type) + " " + printable(e.command);
            // An unknown type or command stops that effect's checks. Neither is passed to
            // EffectCheck, which needs a command row.
            if (!knownEffectType(e.type)) {
                report.addAt(Severity::Warning, TimelineName, effectPlace,
                             "unknown effect type " + quoted(e.type) + "; the effect does nothing");
                continue;
            }
            const CommandRow* row = findCommandRow(e.type, e.command);
            if (!row) {
                report.addAt(Severity::Warning, TimelineName, effectPlace,
                             e.type + " has no command " + quoted(e.command) + "; the effect does nothing");
                continue;
            }
            EffectCheck check{report, p, t, e, *row, effectPlace};
            // The generic parameter checks run before the type-specific ones. Any known type other
            // than SPRITE, MOVELIST and GL is judged by scene().
            check.checkParams();
            if (e.type == "SPRITE") check.sprite();
            else if (e.type == "MOVELIST") check.moveList();
            else if (e.type == "GL") check.gl();
            else check.scene();
        }
    }
    // These run after the loop so that trackPlaces holds an entry for every track.
    checkStencilClears(report, script, p, trackPlaces);
    checkFrameBudget(report, script, p, trackPlaces);
    return counts;
}

}  // namespace check
