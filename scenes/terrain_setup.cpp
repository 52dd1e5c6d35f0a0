// createTerrain: a PARAM line of [LODTERRAIN] read into a terrain, its scene, its
// terrain object and its texture.
#include <algorithm>
#include <cstdio>

#include "core/quit_poll.h"
#include "render/frame_budget.h"
#include "resources/line_messages.h"
#include "scenes/parser.h"
#include "scenes/scene_keys.h"
#include "scenes/terrain.h"
#include "textures/gen.h"
#include "textures/material.h"

namespace {

// Converts PARAM values; a bad one is named as the key table names it.
struct ValueReader {
    // Both values and error are references into readTerrainParams' arguments. The key row is
    // looked up once for each reader.
    const std::vector<std::string>& values;
    std::string& error;
    const SceneKeyRow* row = findSceneKey("LODTERRAIN", "PARAM");

    // Falls back to "number" when the key table has no PARAM row or no label at that index.
    const char* label(size_t i) const { return row && i < row->values.size() ? row->values[i].label : "number"; }
    bool number(size_t i, float& out) {
        // Indexes are not checked here: readTerrainParams guarantees 14 values and tests the size
        // before reading index 14 or 15.
        if (tryParseFloatValue(values[i], out)) return true;
        error = invalidNumberText("PARAM", i, label(i), values[i], false);
        return false;
    }
    bool integer(size_t i, int32_t& out) {
        if (tryParseIntValue(values[i], out)) return true;
        error = invalidNumberText("PARAM", i, label(i), values[i], true);
        return false;
    }
};

// The part may appear anywhere and case matters, so "HILLS.TEX" matches and "hills.tex" does not.
bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A power of two within the sides a terrain may have.
bool isPowerOfTwoTerrainSide(int32_t side) {
    // 256 passes; 1 is below the minimum, 8192 is above the maximum, and 48 is not a power of two.
    return side >= MinTerrainSide && side <= MaxTerrainSide && (side & (side - 1)) == 0;
}

void message(const std::string& place, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", place.c_str(), text.c_str());
}

// Model objects stand at the origin of their instance: identity matrices and one key
// per track holding no movement. A track the model never had gets that key at frame 0.
void holdStill(Object& o) {
    // Tracks lacking keys get one default key first. That makes keys[0] exist before the tracks
    // are cut to one key, set to count and capacity 1, and given no movement: origin, unit scale,
    // default rotation.
    o.asset.meshMatrix = Matrix4{};
    o.asset.meshMatrixInverse = Matrix4{};
    if (o.asset.positionTrack.count < 1 || o.asset.positionTrack.keys.empty()) o.asset.positionTrack.keys.assign(1, PositionKey{});
    if (o.asset.scaleTrack.count < 1 || o.asset.scaleTrack.keys.empty()) o.asset.scaleTrack.keys.assign(1, PositionKey{});
    if (o.asset.rotationTrack.count < 1 || o.asset.rotationTrack.keys.empty()) o.asset.rotationTrack.keys.assign(1, RotationKey{});
    o.asset.positionTrack.keys.resize(1);
    o.asset.scaleTrack.keys.resize(1);
    o.asset.rotationTrack.keys.resize(1);
    o.asset.positionTrack.count = o.asset.positionTrack.capacity = 1;
    o.asset.scaleTrack.count = o.asset.scaleTrack.capacity = 1;
    o.asset.rotationTrack.count = o.asset.rotationTrack.capacity = 1;
    o.asset.positionTrack.keys[0].value = {0.0f, 0.0f, 0.0f};
    o.asset.scaleTrack.keys[0].value = {1.0f, 1.0f, 1.0f};
    o.asset.rotationTrack.keys[0].q = Quaternion{};
}

// A refused line still owns a scene, empty and never drawn.
void emptyTerrainScene(const TerrainParams& p) {
    // A refused scene is also listed in TerrainOwnedScenes, like a built one.
    SceneList.emplace_back();
    SceneList.back().name = recordName(p.name);
    TerrainOwnedScenes.push_back(int32_t(SceneList.size() - 1));
}

}  // namespace

bool terrainSidesValid(int32_t width, int32_t height) {
    return isPowerOfTwoTerrainSide(width) && isPowerOfTwoTerrainSide(height);
}

bool readTerrainParams(const std::vector<std::string>& v, TerrainParams& p, std::string& error) {
    if (v.size() < 14) {
        error = "a terrain needs 14 values";
        return false;
    }
    ValueReader r{v, error};
    const size_t n = v.size();
    // p is reset, so nothing from an earlier line survives a call.
    p = TerrainParams{};
    p.name = v[0];
    // Values are read in set-up order, not index order. Bad values at both 8 and 1 report value 8.
    if (!r.integer(8, p.detailLevel) || !r.integer(1, p.width) || !r.integer(2, p.height) || !r.number(10, p.sizeX) ||
        !r.number(11, p.sizeY) || !r.number(12, p.sizeZ))
        return false;
    if (contains(v[3], ".TEX")) p.heightProgram = v[3];
    else if (!r.number(3, p.heightStrength)) return false;
    // A capital first letter makes value 9 a material name. In that case values 4 to 7 are never
    // read, so anything may stand there.
    if (!v[9].empty() && v[9][0] >= 'A' && v[9][0] <= 'Z') {
        p.material = v[9];
    } else {
        for (size_t i = 0; i < 3; ++i)
            if (!r.number(4 + i, p.colour[i])) return false;
        if (!r.number(7, p.noiseStrength) || !r.number(9, p.opacity)) return false;
    }
    // The model is taken from value 14, or else from 15. The placement shift (13) must be an
    // integer only when there is a model. REPLACE counts only at value 14.
    if (n >= 15 && contains(v[14], ".3DS")) p.model = v[14];
    else if (n >= 16 && contains(v[15], ".3DS")) p.model = v[15];
    if (!p.model.empty() && !r.integer(13, p.placementShift)) return false;
    p.replace = n >= 15 && v[14] == "REPLACE";
    return true;
}

// recordName is applied to the name. The returned index stays valid only until the scene's object
// list changes.
int32_t addObject(Scene& scene, const std::string& name) {
    scene.objects.emplace_back();
    scene.objects.back().asset.name = recordName(name);
    return int32_t(scene.objects.size() - 1);
}

int32_t createTerrain(const TerrainParams& asked, const SceneServices& services, const std::string& line) {
    // The line's values are copied, so held sides can be compared with the ones asked for.
    TerrainParams p = asked;
    if (!terrainSidesValid(p.width, p.height)) {
        message(line, "terrain size " + std::to_string(p.width) + " x " + std::to_string(p.height) +
                          " is not a power of two from " + std::to_string(MinTerrainSide) + " to " +
                          std::to_string(MaxTerrainSide) + " on each side; no terrain is made and its scene "
                          "stays empty");
        emptyTerrainScene(p);
        return -1;
    }
    // Every cell costs memory and set-up time once and refinement every frame.
    holdTerrainSides(p.width, p.height);
    if (p.width != asked.width || p.height != asked.height)
        message(line, terrainHeldText(asked.width, asked.height, p.width, p.height));
    TerrainList.emplace_back();
    const int32_t terrainIndex = int32_t(TerrainList.size() - 1);
    LodTerrain& t = TerrainList.back();
    t.name = recordName(p.name);
    // A detail level outside the range is clamped and reported; 7 becomes 4.
    t.detailLevel = std::clamp(p.detailLevel, 0, MaxTerrainDetailLevel);
    if (t.detailLevel != p.detailLevel)
        message(line, "detail level " + std::to_string(p.detailLevel) + " is outside 0-" +
                          std::to_string(MaxTerrainDetailLevel) + "; " + std::to_string(t.detailLevel) + " is used");
    t.width = p.width;
    t.height = p.height;
    t.sizeX = p.sizeX;
    t.sizeY = p.sizeY;
    t.sizeZ = p.sizeZ;

    SceneList.emplace_back();
    Scene& s = SceneList.back();
    // The model is loaded before the terrain object is appended. Model objects take indices 0 to
    // k-1 and the terrain object comes last, which is why object map value k stands for object
    // k-1.
    if (!p.model.empty() && services.loadModel) {
        services.loadModel(p.model, s);
        for (Object& o : s.objects) holdStill(o);
    }
    // The scene name is set after loading.
    s.name = recordName(p.name);
    t.sceneIndex = int32_t(SceneList.size() - 1);
    t.objectIndex = addObject(s, p.name);
    // The scene never goes through the sections' set-up: its parents are resolved here,
    // once, instead of by every frame that places its objects.
    s.hierarchy = resolveHierarchy(s.objects);
    TerrainOwnedScenes.push_back(t.sceneIndex);

    const size_t cells = size_t(t.width) * size_t(t.height);
    t.heights.assign(cells, 0);
    t.errors.assign(cells, 0);
    t.objectMap.assign(cells, 0);
    // Each of the steps below takes a while on a large terrain.
    pollQuit();
    // Both ways of making heights leave the generator's buffers for the colour texture below.
    if (!p.heightProgram.empty()) heightsFromProgram(t.heights, t.width, t.height, p.heightProgram);
    else heightsFromNoise(t.heights, t.width, t.height, p.heightStrength);

    pollQuit();
    GLuint texture = 0;
    bool blended = false;
    if (!p.material.empty()) {
        // Without terrainTexture, nothing else frees the generator buffers the heights left. If no
        // material has this name, the last material in the list is used.
        genRelease();
        int32_t k = findMaterial(p.material);
        if (k < 0) k = int32_t(MaterialList.size()) - 1;
        if (k >= 0) {
            texture = GLuint(MaterialList[size_t(k)].texture);
            blended = MaterialList[size_t(k)].hasAlpha;
        } else {
            message(line, "there is no material to take for \"" + p.material + "\"; the terrain has no texture");
        }
    } else {
        // The test is written negated, so NaN also gets the message.
        if (!(p.opacity >= 0.0f && p.opacity <= 1.0f))
            message(line, "opacity " + std::to_string(p.opacity) + " is outside 0-1 and is held to it");
        Material m;
        // The material name is cut to MaterialNameMax characters.
        m.name = p.name.substr(0, MaterialNameMax);
        m.texture = terrainTexture(t.width, t.height, p.colour[0], p.colour[1], p.colour[2], p.noiseStrength,
                                   p.opacity, services.uploadTerrainTexture);
        // Blending follows the alpha byte, not the opacity: 0.999 rounds to 255 (254.7) and is not
        // blended.
        m.hasAlpha = terrainAlphaByte(p.opacity) < 255;
        texture = GLuint(m.texture);
        blended = m.hasAlpha;
        MaterialList.push_back(std::move(m));
    }
    Object& o = s.objects[size_t(t.objectIndex)];
    o.effects.textureMap.texture = texture;
    o.effects.blend.on = blended;
    o.effects.textureMap.env = p.replace ? GL_REPLACE : GL_MODULATE;

    // Geometry is preallocated at the starting capacities. Normals face +z, and each face holds
    // three vertex indices.
    t.vertexCapacity = TerrainInitialVertices;
    t.faceCapacity = TerrainInitialFaces;
    o.asset.vertices.assign(size_t(t.vertexCapacity), Vec3{});
    o.asset.texCoords.assign(size_t(t.vertexCapacity) * 2, 0.0f);
    o.asset.vertexNormals.assign(size_t(t.vertexCapacity), Vec3{0.0f, 0.0f, 1.0f});
    o.asset.faces.assign(size_t(t.faceCapacity) * 3, 0);

    pollQuit();
    // Roughness is computed from the finished heights, and objects are placed by that roughness.
    computeTerrainErrors(t.heights, t.errors, t.width, t.height);
    if (!p.model.empty()) {
        // The count leaves out the terrain object itself.
        const int32_t models = int32_t(s.objects.size()) - 1;
        if (models > MaxTerrainModelObjects)
            message(line, "the model has " + std::to_string(models) + " objects; only the first " +
                              std::to_string(MaxTerrainModelObjects) + " are placed on the terrain");
        // minHalfSize is width / 64: a 256-wide terrain stops placing at half size 4, and anything
        // narrower than 64 gives 0. Without a model, the object map stays all zero.
        placeTerrainObjects(t.errors, t.objectMap, t.width, t.height, t.width / 64, p.placementShift, models);
    }
    return terrainIndex;
}
