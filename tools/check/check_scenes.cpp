// gltolv-tool check: the scene sections [3DS], [OBJS], [LIGHTS] and [LODTERRAIN],
// walked in file order as the scene parser walks them, with the parser's key table.
#include <algorithm>

#include "core/rounding.h"
#include "render/frame_budget.h"
#include "render/scene.h"
#include "resources/files.h"
#include "scenes/scene_keys.h"
#include "scenes/setup.h"
#include "textures/gen.h"
#include "textures/material.h"
#include "tools/check/check.h"

namespace check {

namespace {

// Model objects a terrain can place: its object map holds object numbers in bytes.
constexpr int MaxPlacedModelObjects = 255;

// The scene parser's state while it walks the file.
struct SceneWalk {
    CheckReport& report;
    Production& p;
    std::string section{};
    // checkScenes clears this at each [3DS] or [LODTERRAIN] header, and startScene sets it. [OBJS]
    // and [LIGHTS] headers leave it as it was.
    bool sceneInSection = false;  // this [3DS] or [LODTERRAIN] section created a scene
    // Because the pattern is never reset, a CURRENTOBJ from an earlier scene still selects objects
    // in a later scene until a new one is given.
    std::string pattern{};        // CURRENTOBJ / CURRENTLIGHT, shared, never reset
    // checkScenes sets this before each dispatch, and only when the lookup succeeded. Every method
    // below that reads row therefore sees a non-null pointer.
    const SceneKeyRow* row = nullptr;  // the key of the line being checked

    // The value count the reader takes for the key; false when it skips the line.
    bool valueCount(const DefinitionLine& l) {
        // The bounds come from the key table's least and most for the current key.
        return checkValueCount(report, l, int(row->least), int(row->most));
    }

    // The current scene is always the last one pushed. Terrain PARAM lines push scenes too, so
    // [OBJS] keys that follow a terrain act on that terrain's scene.
    SceneDef* scene() { return p.scenes.empty() ? nullptr : &p.scenes.back(); }
    // This is the count of materials defined so far. Reference lookups pass it as their limit, so
    // they find only materials above the line, including terrain materials appended during the
    // walk.
    size_t available() const { return p.materials.size(); }

    void warn(const DefinitionLine& l, const std::string& text) {
        report.add(Severity::Warning, DefinitionName, l.number, text);
    }

    // The key table's name for value i.
    const char* label(size_t i) const { return row->values[i].label; }

    // Values from..to, as far as the line has them, as the numbers the key table says
    // they are.
    void numbers(const DefinitionLine& l, size_t from, size_t to) {
        // The loop stops at the line's last value, so optional trailing values that are absent
        // produce no findings.
        for (size_t i = from; i <= to && i < l.values.size(); ++i) {
            if (row->values[i].kind == SceneValueKind::Integer) checkInt(report, l, i, label(i));
            else checkFloat(report, l, i, label(i));
        }
    }

    // Value i, when the line has it, as one of the words of the key table.
    void word(const DefinitionLine& l, size_t i, const char* effect) {
        // An absent optional word is not reported.
        if (i >= l.values.size()) return;
        const SceneValue& v = row->values[i];
        checkKeyword(report, l, i, v.label, std::vector<const char*>(v.words.begin(), v.words.end()), effect);
    }

    void mode(const DefinitionLine& l, size_t index) { word(l, index, "the mode stays as it was"); }

    void material(const DefinitionLine& l, size_t index) {
        checkMaterialRef(report, l, index, p, available(), "the texture stays as it was");
    }

    // Reads the model's names into the scene; false when the loader gets nothing from it.
    void loadModel(const DefinitionLine& l, const std::string& file, SceneDef& s) {
        // When the file is missing, namesKnown stays false, so the name-matching warnings for this
        // scene are skipped.
        const Resource* r = namedFile(report, l.number, "model", file);
        if (!r) return;
        ModelNames names;
        std::string problem;
        // scanModel fails only when the bytes do not start with a 3DS main chunk; s is then left
        // with no names.
        if (!scanModel(r->bytes, names, problem)) {
            report.add(Severity::Error, DefinitionName, l.number,
                       "model " + quoted(file) + " " + problem + "; the scene stays empty");
            return;
        }
        // A loader error still keeps the names read before it, and namesKnown is still set below.
        if (!names.problem.empty())
            report.add(Severity::Error, DefinitionName, l.number,
                       "model " + quoted(file) + ": " + names.problem + "; the scene keeps what was read before it");
        if (!names.damage.empty()) warn(l, "model " + quoted(file) + " is damaged: " + names.damage);
        // The names are appended, so on a terrain the model's objects come before the terrain's
        // own object, which is pushed later.
        s.objects.insert(s.objects.end(), names.objects.begin(), names.objects.end());
        // Face counts are paired with objects by position; an object with no matching count gets 0
        // faces.
        const std::vector<int64_t> faces = modelFaces(r->bytes);
        for (size_t i = 0; i < names.objects.size(); ++i) {
            ObjectCost c;
            c.faces = i < faces.size() ? faces[i] : 0;
            s.costs.push_back(c);
        }
        // Lights and cameras replace any earlier list rather than adding to it.
        s.lights = names.lights;
        s.cameras = names.cameras;
        s.namesKnown = true;
    }

    void startScene(const DefinitionLine& l, const char* key) {
        // A second scene-making key in one section only warns; its scene is still pushed and
        // becomes the current one.
        if (sceneInSection)
            warn(l, std::string("a second ") + key + " in one [" + section +
                        "] section; the scene above it is set up here and takes no more keys");
        sceneInSection = true;
    }

    // Keys that act on the current scene: false when there is none.
    bool needScene(const DefinitionLine& l) {
        // Every OBJS and LIGHTS key, and every 3DS key except SCENENAME, passes through here
        // first.
        if (!scene()) {
            warn(l, l.key + " comes before any scene; the player skips it");
            return false;
        }
        // The scene above was set up at this section's header: soft bodies, shadows and
        // bump maps asked for now would have nothing prepared, so the player skips the key.
        if (!sceneInSection) {
            warn(l, l.key + " comes before this section's SCENENAME, after the scene above (" +
                        quoted(scene()->name) + ") was set up; the player skips it");
            return false;
        }
        return true;
    }

    // Keys that act on the objects or lights the pattern selects.
    void needPattern(const DefinitionLine& l, const char* setter) {
        if (pattern.empty()) warn(l, l.key + " comes before any " + setter + ", so it selects nothing");
    }

    void setPattern(const DefinitionLine& l, const std::vector<std::string>& names, const char* kind) {
        // The pattern is stored before the match test, so the keys that follow use it even when it
        // matches nothing.
        pattern = l.values[0];
        SceneDef* s = scene();
        // With no scene, or with names not known (for example, an unreadable model), there is
        // nothing to compare the pattern against.
        if (!s || !s->namesKnown) return;
        // Matching is by substring: the pattern "WHEEL" selects both "WHEEL_L" and "FRONTWHEEL".
        bool any = std::any_of(names.begin(), names.end(),
                               [&](const std::string& n) { return n.find(pattern) != std::string::npos; });
        if (!any)
            warn(l, l.key + " " + quoted(pattern) + " matches no " + kind + " of scene " + quoted(s->name) +
                        "; the keys after it change nothing");
    }

    void threeDs(const DefinitionLine& l) {
        if (l.key == "SCENENAME") {
            // A wrong value count skips the line entirely, so no scene is created and the current
            // scene stays the one above.
            if (!valueCount(l)) return;
            startScene(l, "SCENENAME");
            SceneDef s;
            // The scene's name is also the model file that loadModel reads.
            s.name = l.values[0];
            s.line = l.number;
            loadModel(l, l.values[0], s);
            p.scenes.push_back(std::move(s));
            return;
        }
        if (!needScene(l)) return;
        size_t n = l.values.size();
        if (l.key == "LODTERRAIN") {
            if (!valueCount(l)) return;
            // Only terrains pushed earlier count. A terrain refused for its size is never added to
            // p.terrains, so a LODTERRAIN naming it warns here.
            if (std::find(p.terrains.begin(), p.terrains.end(), l.values[0]) == p.terrains.end())
                warn(l, "LODTERRAIN: no terrain named " + quoted(l.values[0]) +
                            " is defined above this line; the key does nothing");
        } else if (l.key == "AMBIENT") {
            // One or two values warn and return. Three or more must then be exactly row->most
            // values, while zero values passes with nothing to check.
            if (n == 1 || n == 2) {
                warn(l, "AMBIENT needs 3 values (r, g, b) or none; with " + std::to_string(n) +
                            " the player skips the line");
                return;
            }
            // All three values or none.
            if (n > 0 && checkValueCount(report, l, int(row->most), int(row->most))) numbers(l, 0, 2);
        } else if (l.key == "SHADOW" || l.key == "ADDSHADOW" || l.key == "SHADOWSTRENGTH") {
            // All three keys have their value parsed, but only SHADOW records it: any nonzero
            // value turns the scene's shadow flag on.
            float value = 0;
            if (valueCount(l) &&
                checkFloat(report, l, 0, label(0), &value) &&
                l.key == "SHADOW")
                scene()->shadow = value != 0.0f;
        } else if (l.key == "FOG") {
            if (!valueCount(l)) return;
            numbers(l, 0, 2);
            numbers(l, 3, 3);
            numbers(l, 4, 5);
        } else if (l.key == "MORPH") {
            if (!valueCount(l)) return;
            checkInt(report, l, 0, label(0));
            // With two or three values the scale is incomplete. With four or more, values 1 to 3
            // are parsed as sx, sy and sz.
            if (n == 2 || n == 3)
                warn(l, "MORPH scale needs values 2-4 (sx, sy, sz); with " + std::to_string(n) +
                            " values the player ignores them");
            if (n >= 4) numbers(l, 1, 3);
        } else if (l.key == "PARSYS") {
            parsys(l);
        }
    }

    void parsys(const DefinitionLine& l) {
        if (!valueCount(l)) return;
        SceneDef& s = *scene();
        // Each scene light whose name contains values[0] is matched and gets a particle system of
        // its own below.
        std::vector<std::string> matched;
        for (const std::string& light : s.lights)
            if (light.find(l.values[0]) != std::string::npos) matched.push_back(light);
        // A material that is not found falls back to the last material defined above, or to no
        // texture when there is none.
        if (findMaterialDef(p, l.values[1], available()) < 0) {
            if (available() == 0)
                warn(l, "PARSYS " + valueLabel(1, "material") + ": no material is named " + quoted(l.values[1]) +
                            " and none is defined above; the particles get no texture");
            else
                warn(l, "PARSYS " + valueLabel(1, "material") + ": no material is named " + quoted(l.values[1]) +
                            "; the player uses the last material, " + quoted(p.materials[available() - 1].name));
        }
        // "?" takes a matching light's colour; without one it is no number.
        bool lightColours = !s.namesKnown || !matched.empty();
        // When names are not known, "?" is accepted for colour values 2 to 4, since a matching
        // light cannot be ruled out.
        for (size_t i = 2; i <= 4; ++i)
            if (!(lightColours && l.values[i] == "?")) checkFloat(report, l, i, label(i));
        numbers(l, 5, 7);
        numbers(l, 8, 10);
        numbers(l, 11, 13);
        checkInt(report, l, 14, label(14));
        checkInt(report, l, 15, label(15));
        checkInt(report, l, 16, label(16));
        numbers(l, 17, 17);
        numbers(l, 18, 18);
        numbers(l, 19, 19);
        numbers(l, 20, 21);
        int32_t count = 0;
        tryParseIntValue(l.values[14], count);
        // With no matching light, the pattern text itself names a single system.
        addParticleSystems(l, s, matched.empty() ? std::vector<std::string>{l.values[0]} : matched, count);
    }

    // The systems of a PARSYS line as the player makes them, held to the scene's limits.
    void addParticleSystems(const DefinitionLine& l, SceneDef& s, const std::vector<std::string>& names,
                            int32_t count) {
        // The requested count is first held to 0..MaxSystemParticles; the scene budget below can
        // then only lower it further.
        const int32_t asked = std::clamp(count, 0, MaxSystemParticles);
        int64_t particles = 0;
        for (int32_t n : s.particleCounts) particles += n;
        int32_t refused = 0;
        for (const std::string& name : names) {
            // Systems past MaxSceneParticleSystems are counted, and one warning after the loop
            // reports them all.
            if (s.particleSystems.size() >= size_t(MaxSceneParticleSystems)) {
                ++refused;
                continue;
            }
            // held is the remaining scene budget, clamped to 0..asked. For example, with 300
            // particles left and 500 asked, held is 300 and a warning follows; the next system
            // then gets 0.
            const int32_t held = int32_t(std::clamp<int64_t>(MaxSceneParticles - particles, 0, asked));
            if (held < asked) warn(l, "PARSYS: " + particlesHeldText(name, asked, held));
            particles += held;
            // A system held to zero particles is still added, so it still counts toward the system
            // limit.
            s.particleSystems.push_back(name);
            s.particleCounts.push_back(held);
        }
        if (refused > 0) warn(l, "PARSYS: " + systemsRefusedText(refused));
    }

    // The costs of the objects the pattern selects in the current scene.
    std::vector<ObjectCost*> selectedCosts() {
        std::vector<ObjectCost*> out;
        SceneDef* s = scene();
        if (!s || pattern.empty()) return out;
        // The resize gives every object a cost slot. The pointers returned below point into
        // s->costs, so costs must not grow while a caller holds them.
        s->costs.resize(s->objects.size());
        for (size_t i = 0; i < s->objects.size(); ++i)
            if (s->objects[i].find(pattern) != std::string::npos) out.push_back(&s->costs[i]);
        return out;
    }

    // COPY: each selected grid held to what the scene's other grids leave.
    void copyGrid(const DefinitionLine& l) {
        // Up to seven values are read. Any value that fails to parse abandons the whole COPY,
        // leaving every grid unchanged.
        float v[7] = {};
        const size_t used = std::min<size_t>(l.values.size(), 7);
        for (size_t i = 0; i < used; ++i)
            if (!tryParseFloatValue(l.values[i], v[i])) return;
        SceneDef& s = *scene();
        int64_t polygons = 0;
        for (const ObjectCost& c : s.costs) polygons += copyGridPolygons(c.copies, c.faces);
        for (ObjectCost* c : selectedCosts()) {
            // others is the scene total with this object's current grid taken out.
            const int64_t others = polygons - copyGridPolygons(c->copies, c->faces);
            // Values 0, 2 and 4 are the per-axis counts, and an axis is set only when the value
            // after its count is present. With 3 values, only x changes; with 7, all three axes
            // change.
            for (size_t axis = 0; axis < 3 && 2 * axis + 1 < used; ++axis) c->copies[axis] = v[2 * axis];
            const std::array<float, 3> held = holdCopyGrid(c->copies, c->faces, MaxSceneCopyPolygons - others);
            if (held != c->copies) {
                const size_t i = size_t(c - s.costs.data());
                warn(l, "COPY: " + copyGridHeldText(s.objects[i], c->faces, c->copies, held, others));
                c->copies = held;
            }
            // The running total takes this object's held grid, so the next selected object is held
            // against it.
            polygons = others + copyGridPolygons(c->copies, c->faces);
        }
    }

    // FLEX with all values: each selected soft body held to what the others leave.
    void softBodies(const DefinitionLine& l) {
        // Value 10 is the requested subdivision count; if it fails to parse, nothing changes.
        int32_t asked = 0;
        if (!tryParseIntValue(l.values[10], asked)) return;
        SceneDef& s = *scene();
        int64_t vertices = 0;
        // A negative subdivisions value marks an object that is not a soft body, so it adds
        // nothing to the vertex total.
        for (const ObjectCost& c : s.costs)
            if (c.subdivisions >= 0) vertices += softBodyVertices(c.faces, c.subdivisions);
        for (ObjectCost* c : selectedCosts()) {
            const int64_t others = vertices - (c->subdivisions >= 0 ? softBodyVertices(c->faces, c->subdivisions) : 0);
            const int32_t held = holdSubdivisions(c->faces, asked, MaxSceneSoftBodyVertices - others);
            if (held != asked) {
                const size_t i = size_t(c - s.costs.data());
                warn(l, "FLEX: " + softBodyHeldText(s.objects[i], c->faces, asked, held, others));
            }
            // A held count of zero or less is stored as -1, which takes the object out of the
            // soft-body totals.
            c->subdivisions = held > 0 ? held : -1;
            vertices = others + (held > 0 ? softBodyVertices(c->faces, held) : 0);
        }
    }

    void objs(const DefinitionLine& l) {
        if (!needScene(l)) return;
        size_t n = l.values.size();
        if (l.key == "CURRENTOBJ") {
            if (valueCount(l)) setPattern(l, scene()->objects, "object");
            return;
        }
        needPattern(l, "CURRENTOBJ");
        if (l.key == "SURFACE") {
            if (valueCount(l)) numbers(l, 0, 9);
        } else if (l.key == "SHADOW") {
            if (valueCount(l)) numbers(l, 0, 0);
        } else if (l.key == "COPY") {
            if (!valueCount(l)) return;
            numbers(l, 0, 6);
            copyGrid(l);
        } else if (l.key == "BLENDFUNC") {
            if (!valueCount(l)) return;
            word(l, 0, "that factor stays as it was");
            word(l, 1, "that factor stays as it was");
        } else if (l.key == "FLEX") {
            if (!valueCount(l)) return;
            // Eleven or more values is the full form; fewer is read as a collision word only.
            if (n >= 11) {
                numbers(l, 0, 9);
                checkInt(report, l, 10, label(10));
                softBodies(l);
            } else {
                // The short form clears the soft body of every selected object.
                for (ObjectCost* c : selectedCosts()) c->subdivisions = -1;
                if (n > 1)
                    warn(l, "FLEX with " + std::to_string(n) +
                                " values is read as a collision word only (the full form needs 11)");
                checkKeyword(report, l, 0, "collision", {"BBOX", "VERTEX", "NONE"}, "only the flex flag is cleared");
            }
        } else if (l.key == "TOON") {
            if (!valueCount(l)) return;
            numbers(l, 0, 2);
            if (n == 4) warn(l, "TOON blend factors need both words (5 values); the player ignores the fourth");
            if (n >= 5) {
                word(l, 3, "that factor stays as it was");
                word(l, 4, "that factor stays as it was");
            }
        } else if (l.key == "TEXTUREMAP") {
            // With zero values nothing is checked; with one or more, the count must fall between 1
            // and the table's most.
            if (n == 0) return;  // no values is a form of its own
            if (!checkValueCount(report, l, 1, int(row->most))) return;
            material(l, 0);
            mode(l, 1);
            if (n == 3) warn(l, "TEXTUREMAP screen scaling needs values 3 and 4; the player ignores the third");
            if (n >= 4) numbers(l, 2, 3);
        } else if (l.key == "REFRACTMAP") {
            if (!valueCount(l)) return;
            material(l, 0);
            numbers(l, 1, 1);
            mode(l, 2);
        } else if (l.key == "FURMAP") {
            if (!valueCount(l)) return;
            material(l, 0);
            numbers(l, 1, 7);
            mode(l, 8);
            float layers = 0;
            // The layer count in value 1 is rounded with nearest and stored on each selected
            // object.
            if (tryParseFloatValue(l.values[1], layers))
                for (ObjectCost* c : selectedCosts()) c->furLayers = nearest(layers);
        } else if (l.key == "GLOSSMAP") {
            if (!valueCount(l)) return;
            material(l, 0);
            mode(l, 1);
        } else if (l.key == "BUMPMAP") {
            if (!valueCount(l)) return;
            material(l, 0);
            material(l, 1);
            // Value 2 is optional; when present, it names a picture file.
            if (n >= 3) bumpPicture(l, l.values[2]);
        } else if (l.key == "ENVMAP") {
            if (!valueCount(l)) return;
            material(l, 0);
            // The planes need all eight values; with two to seven, they are only warned about.
            if (n >= 2 && n < 8) warn(l, "ENVMAP planes need LINEAR and six numbers (8 values); the player ignores them");
            if (n >= 8) {
                if (l.values[1] != "LINEAR") warn(l, "ENVMAP value 2 is not LINEAR; the player ignores the planes");
                else numbers(l, 2, 7);
            }
        } else if (l.key == "SILHOUETTE") {
            if (!valueCount(l)) return;
            checkInt(report, l, 0, label(0));
            numbers(l, 1, 1);
        } else if (l.key == "VERTEXFX") {
            int32_t frames = 0;
            // A frame count that fails to parse gives no range warning.
            if (valueCount(l) && checkInt(report, l, 0, label(0), &frames) &&
                frames > MaxVertexFrames)
                warn(l, "VERTEXFX asks for " + std::to_string(frames) + " frames; an object holds at most " +
                            std::to_string(MaxVertexFrames));
        }
    }

    // The picture goes into the bump texture (value 1) every frame: the player's rule
    // judges it. A texture the size of the window is not known here.
    void bumpPicture(const DefinitionLine& l, const std::string& file) {
        int w = 0, h = 0, bits = 0;
        const Resource* r = namedFile(report, l.number, "bump picture", file);
        if (!r || !checkPicture(report, l.number, file, *r, w, h, bits)) return;
        // Value 0 names the bump texture. A size of zero or less becomes -1, while a material not
        // found leaves both sides at 0; bumpPictureProblem receives these values as they are.
        const int texture = findMaterialDef(p, l.values[0], available());
        int32_t tw = 0, th = 0;
        if (texture >= 0) {
            tw = p.materials[size_t(texture)].width > 0 ? p.materials[size_t(texture)].width : -1;
            th = p.materials[size_t(texture)].height > 0 ? p.materials[size_t(texture)].height : -1;
        }
        const std::string problem = bumpPictureProblem(w, h, tw, th);
        if (!problem.empty()) warn(l, "BUMPMAP " + valueLabel(2, "bump picture") + " " + quoted(file) + ": " + problem);
    }

    void lights(const DefinitionLine& l) {
        if (!needScene(l)) return;
        if (l.key == "CURRENTLIGHT") {
            if (valueCount(l)) setPattern(l, scene()->lights, "light");
            return;
        }
        needPattern(l, "CURRENTLIGHT");
        if (l.key == "TEXTUREMAP") {
            if (!valueCount(l)) return;
            material(l, 0);
            material(l, 1);
        } else if (l.key == "SIZE") {
            if (valueCount(l)) numbers(l, 0, 0);
        } else if (l.key == "PULSATE") {
            if (valueCount(l)) numbers(l, 0, 2);
        }
    }

    // False when the player refuses the line for this side.
    bool terrainSize(const DefinitionLine& l, size_t index, const char* what, int32_t& size) {
        // A size that fails to parse returns true, so checkInt's own error is the only finding for
        // it.
        if (!checkInt(report, l, index, what, &size)) return true;
        // This is the same single-bit test as powerOfTwo, limited to the range 2..GenMaxSize.
        if (size >= 2 && size <= GenMaxSize && (size & (size - 1)) == 0) return true;
        report.add(Severity::Error, DefinitionName, l.number,
                   "PARAM " + valueLabel(index, what) + ": terrain size " + std::to_string(size) +
                       " is not a power of two from 2 to " + std::to_string(GenMaxSize) +
                       "; the player makes no terrain and leaves its scene empty");
        return false;
    }

    void terrain(const DefinitionLine& l) {
        if (!valueCount(l)) return;
        startScene(l, "PARAM");
        const auto& v = l.values;
        size_t n = v.size();
        const std::string& name = v[0];
        // A duplicate name only warns; the later terrain is still built and pushed.
        if (std::find(p.terrains.begin(), p.terrains.end(), name) != p.terrains.end())
            warn(l, "terrain " + quoted(name) + " is already defined; the LODTERRAIN key finds the first");
        int32_t width = 0, height = 0;
        const bool widthOk = terrainSize(l, 1, label(1), width);
        // Height is checked even when width failed, so both size errors are reported.
        const bool built = terrainSize(l, 2, label(2), height) && widthOk;
        // Value 3 is either a height-map program (its name contains ".TEX") or a number.
        if (v[3].find(".TEX") != std::string::npos) {
            if (const Resource* r = namedFile(report, l.number, "height-map program", v[3]))
                checkTexProgram(report, l.number, v[3], *r);
        } else {
            checkFloat(report, l, 3, label(3));
        }
        int32_t detail = 0;
        // The detail level must be 0 to 4; the warning reports the end it is held to.
        if (checkInt(report, l, 8, label(8), &detail) && (detail < 0 || detail > 4))
            warn(l, "PARAM " + valueLabel(8, "detail level") + ": " + std::to_string(detail) +
                        " is outside 0-4; the player uses " + std::to_string(detail < 0 ? 0 : 4));
        // A value 9 that starts with A-Z names an existing material. Anything else is read as an
        // opacity, values 4 to 7 are parsed as numbers, and the terrain makes a material of its
        // own.
        bool namedMaterial = !v[9].empty() && v[9][0] >= 'A' && v[9][0] <= 'Z';
        bool newMaterial = false;
        if (namedMaterial) {
            if (findMaterialDef(p, v[9], available()) < 0)
                warn(l, "PARAM " + valueLabel(9, "material") + ": no material is named " + quoted(v[9]) +
                            (available() ? "; the player uses the last material, " +
                                               quoted(p.materials[available() - 1].name)
                                         : std::string("; there is no material to use, so the terrain has no "
                                                       "texture")));
        } else {
            float opacity = 1.0f;
            numbers(l, 4, 6);
            numbers(l, 7, 7);
            if (checkFloat(report, l, 9, label(9), &opacity) && !(opacity >= 0.0f && opacity <= 1.0f))
                warn(l, "PARAM " + valueLabel(9, "opacity") + ": " + v[9] +
                            " is outside 0-1; the player holds it to 0-1");
            newMaterial = true;
        }
        numbers(l, 10, 12);
        std::string model;
        // The model may sit in value 14 or value 15; when both hold a .3DS name, value 14 is used.
        if (n >= 15 && v[14].find(".3DS") != std::string::npos) model = v[14];
        else if (n >= 16 && v[15].find(".3DS") != std::string::npos) model = v[15];
        if (n >= 15 && model != v[14] && v[14] != "MODULATE" && v[14] != "REPLACE")
            warn(l, "PARAM " + valueLabel(14, "mode or model") + ": " + quoted(v[14]) +
                        " is neither MODULATE, REPLACE nor a .3DS model; the player ignores it");
        if (n >= 16 && model != v[15])
            warn(l, "PARAM " + valueLabel(15, "model") + ": " + quoted(v[15]) +
                        (model.empty() ? " is not a .3DS model" : " comes after the model of value 15") +
                        "; the player ignores it");
        SceneDef s;
        s.name = name;
        s.line = l.number;
        s.terrain = true;
        s.namesKnown = true;
        // Value 13 is checked only when a model is present.
        if (!model.empty()) checkInt(report, l, 13, label(13));
        // A refused line leaves an empty scene: no model, no terrain object, no material.
        if (!built) {
            p.scenes.push_back(std::move(s));
            return;
        }
        int32_t heldWidth = width, heldHeight = height;
        // holdTerrainSides lowers the sides in place; a warning follows only if either one
        // changed.
        holdTerrainSides(heldWidth, heldHeight);
        if (heldWidth != width || heldHeight != height)
            warn(l, "PARAM: " + terrainHeldText(width, height, heldWidth, heldHeight));
        if (!model.empty()) {
            // namesKnown is cleared so that it is true again only if loadModel reads the model.
            s.namesKnown = false;
            loadModel(l, model, s);
            if (s.objects.size() > size_t(MaxPlacedModelObjects))
                warn(l, "model " + quoted(model) + " has " + std::to_string(s.objects.size()) +
                            " objects; the object map holds bytes, so only the first " +
                            std::to_string(MaxPlacedModelObjects) + " are placed on the terrain");
        }
        // The terrain is itself an object named after the terrain, placed after the model's
        // objects. The costs are resized to match the object list.
        s.objects.push_back(name);
        s.costs.resize(s.objects.size());
        p.scenes.push_back(std::move(s));
        // Only built terrains are recorded, so LODTERRAIN can find only these.
        p.terrains.push_back(name);
        // The new material takes the terrain's name, cut to MaterialNameMax, and its held sides.
        // It is appended after the scene, so lines below can refer to it.
        if (newMaterial) {
            MaterialDef m;
            m.name = name.substr(0, MaterialNameMax);
            m.line = l.number;
            m.width = heldWidth;
            m.height = heldHeight;
            p.materials.push_back(std::move(m));
        }
    }
};

}  // namespace

namespace {

// Set-up holds a soft body's COPY grid again once its mesh is rounded, as the player's
// does, and says so at the line that made the scene.
void holdRoundedGrids(CheckReport& report, SceneDef& s) {
    // After the walk, each soft body's COPY grid is held again, using drawnFaces(c) in place of
    // its plain face count. Objects that are not soft bodies keep their grids but still count in
    // the total.
    int64_t polygons = 0;
    for (const ObjectCost& c : s.costs) polygons += copyGridPolygons(c.copies, drawnFaces(c));
    for (size_t i = 0; i < s.costs.size(); ++i) {
        ObjectCost& c = s.costs[i];
        if (c.subdivisions < 0) continue;
        const int64_t others = polygons - copyGridPolygons(c.copies, drawnFaces(c));
        const std::array<float, 3> held = holdCopyGrid(c.copies, drawnFaces(c), MaxSceneCopyPolygons - others);
        if (held != c.copies)
            report.add(Severity::Warning, DefinitionName, s.line,
                       std::string(s.terrain ? "PARAM" : "SCENENAME") + ": scene " + quoted(s.name) + ": soft body " +
                           copyGridHeldText(s.objects[i], drawnFaces(c), c.copies, held, others));
        // The grid is assigned every time; when unchanged, it is assigned its own value.
        c.copies = held;
        polygons = others + copyGridPolygons(c.copies, drawnFaces(c));
    }
}

}  // namespace

void checkScenes(CheckReport& report, const std::vector<DefinitionLine>& lines, Production& p) {
    SceneWalk walk{report, p};
    for (const DefinitionLine& l : lines) {
        if (l.header) {
            walk.section = l.text;
            // Only [3DS] and [LODTERRAIN] headers clear sceneInSection. [OBJS] and [LIGHTS]
            // sections go on acting on the scene above.
            if (l.text == "3DS" || l.text == "LODTERRAIN") walk.sceneInSection = false;
            continue;
        }
        if (!isSceneSection(l.section)) continue;
        // The reader's key table decides which keys exist.
        walk.row = findSceneKey(l.section, l.key);
        // The key table alone decides which keys exist; anything missing from it is reported as
        // unknown and skipped.
        if (!walk.row) {
            unknownKey(report, l);
            continue;
        }
        if (l.section == "3DS") walk.threeDs(l);
        else if (l.section == "OBJS") walk.objs(l);
        else if (l.section == "LIGHTS") walk.lights(l);
        else if (l.section == "LODTERRAIN") walk.terrain(l);
    }
    // This runs once every COPY and FLEX line is known, so each soft body's final subdivisions are
    // in place.
    for (SceneDef& s : p.scenes) holdRoundedGrids(report, s);
}

}  // namespace check
