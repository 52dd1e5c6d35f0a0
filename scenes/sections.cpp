// The scene-section reader: the main loop, which dispatches each key line through the
// key table (scenes/scene_keys.h), the [3DS] keys with the particle systems, the
// [LIGHTS] keys and the [LODTERRAIN] lines.
#include "scenes/sections.h"

#include <cstdio>

#include "core/quit_poll.h"
#include "render/frame_budget.h"
#include "render/particle_setup.h"
#include "render/terrain.h"
#include "resources/line_messages.h"
#include "scenes/parser.h"
#include "scenes/scene_keys.h"
#include "scenes/setup.h"
#include "scenes/terrain.h"
#include "textures/material.h"

// Returns false when findMaterial gives a negative index, leaving texture and *alpha untouched;
// alpha may be null.
bool findTexture(const std::string& name, GLuint& texture, bool* alpha) {
    int32_t i = findMaterial(name);
    if (i < 0) return false;
    texture = GLuint(MaterialList[size_t(i)].texture);
    if (alpha) *alpha = MaterialList[size_t(i)].hasAlpha;
    return true;
}

// Any other word leaves mode as it was.
void textureMode(const std::string& word, GLenum& mode) {
    if (word == "MODULATE") mode = GL_MODULATE;
    else if (word == "REPLACE") mode = GL_REPLACE;
}

void sourceFactor(const std::string& word, GLenum& factor) {
    if (word == "SRCA") factor = GL_SRC_ALPHA;
    else if (word == "DSTC") factor = GL_DST_COLOR;
    else if (word == "ONE") factor = GL_ONE;
}

// ONEM is accepted only when the caller allows GL_ONE_MINUS_SRC_ALPHA; otherwise, and for unknown
// words, factor keeps its value.
void destinationFactor(const std::string& word, GLenum& factor, bool withOneMinusSrcAlpha) {
    if (word == "ONE") factor = GL_ONE;
    else if (word == "SRCC") factor = GL_SRC_COLOR;
    else if (word == "ONEM" && withOneMinusSrcAlpha) factor = GL_ONE_MINUS_SRC_ALPHA;
}

// Cuts names to MaxRecordName characters; shorter names are returned whole.
std::string recordName(const std::string& text) { return text.substr(0, MaxRecordName); }

// Only ASCII a-z are changed. selects() compares the upper-cased name with the pattern as stored.
std::string upperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

// Falls back to "definition file" when the input has no file name.
std::string SceneParser::fileLine() const {
    return linePlace(input.fileName.empty() ? "definition file" : input.fileName, lineNumber);
}

std::string SceneParser::place() const { return fileLine() + ": " + printableText(key); }

// A warning only: it prints to stderr and leaves result untouched, so reading goes on.
void SceneParser::report(const std::string& text) const {
    std::fprintf(stderr, "%s: %s\n", place().c_str(), printableText(text).c_str());
}

// Keeps only the first error; later failures are ignored. result.ok turning false ends the main
// loop after the current handler.
void SceneParser::fail(const std::string& text) {
    if (!result.ok) return;
    result.ok = false;
    result.error = fileLine() + ": " + text;
}

// Null when no scene exists yet or the last scene is no longer pending; every scene handler
// returns on null without touching anything.
Scene* SceneParser::scene() {
    if (SceneList.empty()) return nullptr;
    if (!pending) {
        // Set-up has run: a soft body, shadow or bump map asked for now would have
        // nothing prepared for it, so the scene takes no more keys.
        report("comes after scene " + quotedText(SceneList.back().name) +
               " was set up (a key between a [3DS] header and its SCENENAME?); the line is skipped");
        return nullptr;
    }
    return &SceneList.back();
}

// Clears pending before finishScene, so a second call does nothing. It uses scenePlace, the place
// recorded when the scene was started.
void SceneParser::finishPending() {
    if (!pending) return;
    pending = false;
    finishScene(SceneList.back(), input.services.textureSize, scenePlace);
}

namespace {
// Falls back to "number" when there is no current row or the index lies past the row's value list.
const char* valueName(const SceneKeyRow* row, size_t i) {
    return row && i < row->values.size() ? row->values[i].label : "number";
}
}  // namespace

bool SceneParser::number(size_t i, float& out) {
    if (tryParseFloatValue(values[i], out)) return true;
    fail(invalidNumberText(key, i, valueName(row, i), values[i], false));
    return false;
}

bool SceneParser::integer(size_t i, int32_t& out) {
    if (tryParseIntValue(values[i], out)) return true;
    fail(invalidNumberText(key, i, valueName(row, i), values[i], true));
    return false;
}

// Any nonzero number turns the flag on, e.g. "0.5" gives true; a bad number fails as in number().
bool SceneParser::flag(size_t i, bool& out) {
    float f = 0;
    if (!number(i, f)) return false;
    out = f != 0.0f;
    return true;
}

// The range is inclusive, writing out[0] to out[to - from]. It stops at the first bad value,
// leaving earlier entries written. The row's least count must cover index to; for example, FOG's
// least of 6 covers 0 to 5.
bool SceneParser::numbers(size_t from, size_t to, float* out) {
    for (size_t i = from; i <= to; ++i)
        if (!number(i, out[i - from])) return false;
    return true;
}

// An empty pattern selects nothing, so light keys before any CURRENTLIGHT change no light.
bool SceneParser::selects(const std::string& name) const {
    return !pattern.empty() && upperCase(name).find(pattern) != std::string::npos;
}

// Only [3DS] and [LODTERRAIN] headers finish the pending scene, so [OBJS] and [LIGHTS] keys still
// reach the scene started before them.
void SceneParser::sectionHeader(const std::string& name) {
    section = name;
    if (name == "3DS" || name == "LODTERRAIN") finishPending();
}

// The scene is created before the model loads, so loadModel fills the new record; loadModel is
// optional.
void SceneParser::sceneName() {
    // Two SCENENAMEs in one section: the first scene is set up before the next starts.
    finishPending();
    SceneList.emplace_back();
    Scene& s = SceneList.back();
    s.name = recordName(values[0]);
    if (input.services.loadModel) input.services.loadModel(values[0], s);
    pending = true;
    scenePlace = place();
    ++result.scenesCreated;
}

// Matches the truncated name exactly against every terrain, taking the first one.
void SceneParser::sceneTerrain() {
    Scene* s = scene();
    if (!s) return;
    // The first terrain of that name; none leaves the index as it was.
    const std::string name = recordName(values[0]);
    for (size_t i = 0; i < TerrainList.size(); ++i)
        if (TerrainList[i].name == name) {
            s->terrainIndex = int32_t(i);
            break;
        }
}

// No values turns ambient off and sets it to black, one or two values are ignored, and three
// values set the colour and turn it on.
void SceneParser::sceneAmbient() {
    const size_t n = count();
    if (n == 1 || n == 2) return;
    Scene* s = scene();
    if (!s) return;
    float rgb[3] = {0, 0, 0};
    if (n >= 3 && !numbers(0, 2, rgb)) return;
    s->ambient = {rgb[0], rgb[1], rgb[2]};
    s->ambientOn = n >= 3;
}

void SceneParser::sceneShadow() {
    if (Scene* s = scene()) flag(0, s->shadow);
}

void SceneParser::sceneAddShadow() {
    if (Scene* s = scene()) flag(0, s->addShadow);
}

void SceneParser::sceneShadowStrength() {
    if (Scene* s = scene()) number(0, s->shadowStrength);
}

void SceneParser::sceneFog() {
    Scene* s = scene();
    if (!s) return;
    float v[6];
    if (!numbers(0, 5, v)) return;
    s->fogColour = {v[0], v[1], v[2]};
    s->fogDensity = v[3];
    s->fogStart = v[4];
    s->fogEnd = v[5];
    s->fogOn = true;
}

// The frame count must parse before the scale is read; a bad value ends the line before morphScene
// runs.
void SceneParser::sceneMorph() {
    Scene* s = scene();
    if (!s) return;
    int32_t frames = 0;
    float scale[3] = {1, 1, 1};
    if (!integer(0, frames) || (count() >= 4 && !numbers(1, 3, scale))) return;
    morphScene(*s, {scale[0], scale[1], scale[2]}, frames, place());
}

// Makes one system for each light whose upper-cased name contains the pattern, or, when no light
// matches, one at the position given in values 5 to 7.
void SceneParser::sceneParticleSystems() {
    Scene* current = scene();
    if (!current) return;
    Scene& s = *current;
    const std::string& lightPattern = values[0];
    float v[22] = {};
    int32_t particles = 0, lifetime = 0, randomLifetime = 0;
    bool anyLight = false;
    // Only when some light matches may a colour component be "?"; otherwise "?" is parsed as a
    // number and fails.
    for (const Light& l : s.lights) anyLight |= upperCase(l.name).find(lightPattern) != std::string::npos;
    // "?" takes a matching light's colour component; without a light it is no number.
    for (size_t i = 2; i <= 4; ++i)
        if (!(anyLight && values[i] == "?") && !number(i, v[i])) return;
    if (!numbers(5, 13, v + 5) || !integer(14, particles) || !integer(15, lifetime) || !integer(16, randomLifetime) ||
        !numbers(17, 21, v + 17))
        return;
    // The named material, else the last one; with no materials at all, no texture.
    GLuint texture = 0;
    if (!findTexture(values[1], texture) && !MaterialList.empty()) texture = GLuint(MaterialList.back().texture);

    // Remembers where this line's systems begin, for the final pass that sets their flags and
    // texture.
    const size_t firstNew = s.particleSystems.size();
    // The scene's share of the frame budget: so many systems, so many particles in all.
    int64_t sceneParticles = 0;
    for (const ParticleSystem& p : s.particleSystems) sceneParticles += p.particleCount;
    // Each system asks for the line's count clamped to 0 to MaxSystemParticles.
    const int32_t asked = std::clamp(particles, 0, MaxSystemParticles);
    int32_t refused = 0;
    auto add = [&](const Vec3& emitter, const std::array<float, 3>& colour, const std::string& name) {
        // Systems beyond MaxSceneParticleSystems are not created; they are counted and reported
        // once after the loop.
        if (s.particleSystems.size() >= size_t(MaxSceneParticleSystems)) {
            ++refused;
            return;
        }
        // Grants what is left of the scene's particle budget, at most the asked count. For
        // example, with 100 left and 300 asked, the system gets 100 and a message is printed.
        const int32_t count = int32_t(std::clamp<int64_t>(MaxSceneParticles - sceneParticles, 0, asked));
        if (count < asked) report(particlesHeldText(recordName(name), asked, count));
        sceneParticles += count;
        s.particleSystems.emplace_back();
        ParticleSystem& p = s.particleSystems.back();
        setupParticleSystem(p, emitter, colour, {v[8], v[9], v[10]}, {v[11], v[12], v[13]}, count, lifetime,
                            randomLifetime, v[17], v[18], v[19]);
        p.name = recordName(name);
    };
    bool lightMatched = false;
    for (const Light& l : s.lights) {
        if (upperCase(l.name).find(lightPattern) == std::string::npos) continue;
        lightMatched = true;
        std::array<float, 3> colour;
        // Each "?" component takes that light's own colour; the others use the line's number.
        for (size_t c = 0; c < 3; ++c) colour[c] = values[2 + c] == "?" ? l.colour[c] : v[2 + c];
        add(l.position, colour, l.name);
    }
    // Without a matching light, the pattern text itself becomes the system's name.
    if (!lightMatched) add({v[5], v[6], v[7]}, {v[2], v[3], v[4]}, lightPattern);
    if (refused > 0) report(systemsRefusedText(refused));
    for (size_t i = firstNew; i < s.particleSystems.size(); ++i) {
        ParticleSystem& p = s.particleSystems[i];
        // A nonzero value 20 computes the particle bounds, and a nonzero value 21 sets
        // invertGrowth.
        if (v[20] != 0.0f) computeParticleBounds(p);
        p.invertGrowth = v[21] != 0.0f;
        p.texture = texture;
        p.textureEnv = GL_MODULATE;
    }
}

// Resetting the counter restarts the phase steps that PULSATE gives the lights of the new pattern.
void SceneParser::lightPattern() {
    if (!scene()) return;
    pattern = values[0];
    pulseCounter = 1;
}

void SceneParser::lightTextureMap() {
    Scene* s = scene();
    if (!s) return;
    // Of several materials with one name, the last one counts here.
    GLuint streak = 0, glow = 0;
    bool haveStreak = false, haveGlow = false;
    for (const Material& m : MaterialList) {
        if (m.name == values[0]) streak = GLuint(m.texture), haveStreak = true;
        if (m.name == values[1]) glow = GLuint(m.texture), haveGlow = true;
    }
    for (Light& l : s->lights) {
        if (!selects(l.name)) continue;
        if (haveStreak) l.streakTexture = streak;
        if (haveGlow) l.glowTexture = glow;
        // The texture modes are set on every selected light, even when neither material was found.
        l.streakTextureEnv = GL_MODULATE;
        l.glowTextureEnv = GL_MODULATE;
    }
}

void SceneParser::lightSize() {
    Scene* s = scene();
    if (!s) return;
    float size = 0;
    if (!number(0, size)) return;
    for (Light& l : s->lights)
        if (selects(l.name)) l.glowSize = size;
}

// Each selected light gets counter × step as its phase, and the counter keeps counting across
// PULSATE lines until the next CURRENTLIGHT. For example, a step of 0.5 over three lights gives
// 0.5, 1.0 and 1.5.
void SceneParser::lightPulsate() {
    Scene* s = scene();
    if (!s) return;
    float v[3];
    if (!numbers(0, 2, v)) return;
    for (Light& l : s->lights) {
        if (!selects(l.name)) continue;
        l.pulseFrequency = v[0];
        l.pulsePhase = float(pulseCounter) * v[1];
        ++pulseCounter;
        l.pulseAmplitude = v[2];
    }
}

// A parameter error ends the reading. Otherwise a new scene is pending even when createTerrain
// returns a negative index, and terrainBuilt is set only for an index of 0 or more.
void SceneParser::terrainParam() {
    TerrainParams params;
    std::string error;
    if (!readTerrainParams(values, params, error)) {
        fail(error);
        return;
    }
    // A second PARAM in one section: the first terrain's scene is set up first.
    finishPending();
    const int32_t made = createTerrain(params, input.services, place());
    pending = true;
    scenePlace = place();
    ++result.scenesCreated;
    terrainBuilt = made >= 0;
}

SceneParseResult parseSceneSectionsFrom(MemFile& file, const SceneSectionInput& input) {
    SceneParser parser(input);
    // Offsets, not pointers: loading a model may move the load buffer.
    if (MemFileSize(file) > 0) parser.lineStarts = editorLineStarts(MemFileBytes(file), size_t(MemFileRemaining(file)));
    const int32_t firstByte = MemFileTell(file);
    std::string text;
    LineKind kind = LineKind::Key;
    while (parser.result.ok) {
        if (MemFileRemaining(file) <= 0) break;
        // Polls for a quit request once per line.
        pollQuit();
        int32_t lineStart = 0;
        NextDefinitionLine(file, text, kind, &lineStart);
        parser.lineNumber = editorLineAt(parser.lineStarts, lineStart - firstByte);
        if (kind == LineKind::SectionHeader) {
            parser.sectionHeader(text);
            continue;
        }
        // An empty key line ends the reading.
        if (text.empty()) break;
        SplitKeyValues(text, parser.key, parser.values);
        // Unknown keys, and lines with too few values, are skipped.
        const SceneKeyRow* row = findSceneKey(parser.section, parser.key);
        if (!row || parser.count() < row->least) continue;
        parser.row = row;
        // Reset before each handler, so only a PARAM on this very line can trigger the stop below.
        parser.terrainBuilt = false;
        (parser.*row->handler)();
        // Stops right after the terrain named in stopAfterTerrain is built, comparing with the
        // name truncated the same way record names are.
        if (parser.terrainBuilt && !input.stopAfterTerrain.empty() &&
            TerrainList.back().name == recordName(input.stopAfterTerrain))
            break;
    }
    // Also after a bad number: the records stay consistent for whoever reads them.
    parser.finishPending();
    return parser.result;
}
