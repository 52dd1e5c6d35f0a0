// Fuzz target: the scene sections of a definition file from the fuzz input, with
// object set-up. Every SCENENAME naming "MODEL" loads a small 3DS model held here
// (a closed tetrahedron BALL, an open SHEET, three lights) through the real loader;
// other names load as missing files. The records left behind are checked against
// what the renderer relies on and against the frame budget's limits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "models/chunk_ids.h"
#include "models/load3ds.h"
#include "render/frame_budget.h"
#include "render/random.h"
#include "render/terrain.h"
#include "resources/bytes.h"
#include "resources/files.h"
#include "scenes/sections.h"
#include "textures/material.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds one 3DS chunk: a u16 id, then a u32 length that counts the header as well as the body,
// then the parts joined in order; an empty part list gives a chunk whose length is just
// chunk3ds::HeaderBytes.
Bytes chunk(uint16_t id, std::initializer_list<Bytes> parts) {
    Bytes body;
    for (const Bytes& p : parts) body.insert(body.end(), p.begin(), p.end());
    Bytes out;
    ByteWriter w{out};
    w.u16(id);
    w.u32(uint32_t(chunk3ds::HeaderBytes + body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Copies the text together with its terminating zero byte, so the loader can find where the object
// name ends.
Bytes name(const char* text) { return Bytes(text, text + std::char_traits<char>::length(text) + 1); }

Bytes floats(std::initializer_list<float> values) {
    Bytes out;
    ByteWriter w{out};
    for (float v : values) w.f32(v);
    return out;
}

// The vertex count is xyz.size() / 3 and the face count corners.size() / 3; after every third
// corner a zero u16 is written as the face's flags, so each face takes four u16 values. For the
// Ball, 12 floats give 4 vertices and 12 corners give 4 faces.
Bytes mesh(const char* objectName, std::initializer_list<float> xyz, std::initializer_list<uint16_t> corners) {
    Bytes v, f;
    ByteWriter vw{v}, fw{f};
    vw.u16(uint16_t(xyz.size() / 3));
    for (float c : xyz) vw.f32(c);
    fw.u16(uint16_t(corners.size() / 3));
    size_t k = 0;
    for (uint16_t c : corners) {
        fw.u16(c);
        // k counts the corners written so far, so the flags word follows corners 3, 6, 9 and so
        // on.
        if (++k % 3 == 0) fw.u16(0);
    }
    return chunk(chunk3ds::NamedObject,
                 {name(objectName), chunk(chunk3ds::TriMesh, {chunk(chunk3ds::Vertices, {v}), chunk(chunk3ds::Faces, {f})})});
}

// Writes the light's position as three floats, followed by a colour sub-chunk.
Bytes light(const char* objectName, float x, float y, float z) {
    return chunk(chunk3ds::NamedObject,
                 {name(objectName),
                  chunk(chunk3ds::Light, {floats({x, y, z}), chunk(chunk3ds::ColourFloat, {floats({1, 0.5f, 0.25f})})})});
}

// Built once on first use; every load then reads the same bytes.
const Bytes& model() {
    static const Bytes bytes = chunk(
        chunk3ds::Main,
        {chunk(chunk3ds::Editor,
               {mesh("Ball", {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3}),
                mesh("Sheet", {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {0, 1, 2, 2, 1, 3}), light("Omni01", 1, 2, 3),
                light("Omni02", -1, 0, 2), light("Spot", 0, 5, 0)})});
    return bytes;
}

void loadModel(const std::string& file, Scene& scene) {
    // Only file names containing "MODEL" load anything; any other name leaves the scene untouched,
    // as a missing file would.
    if (file.find("MODEL") != std::string::npos) load3dsBytes(model().data(), model().size(), scene);
}

// Returns the same nonzero texture id whatever colour the ramp is asked for.
GLuint toonRamp(float, float, float) { return 77; }

bool textureSize(GLuint texture, int32_t& w, int32_t& h) {
    // Texture 0 has no size; every other texture reports 64 by 64, the same as the largest bump
    // picture that checkObject accepts.
    if (texture == 0) return false;
    w = h = 64;
    return true;
}

// v & (v - 1) clears the lowest set bit, so the result is zero only when one bit is set: 64 & 63
// is 0, while 48 & 47 is 32.
bool powerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

// What the renderer takes for granted about a set-up object.
void checkObject(const Object& o) {
    // Dummy objects may carry vertex arrays that do not match their count.
    if (o.asset.vertices.size() != size_t(o.asset.vertexCount) && !o.asset.isDummy) __builtin_trap();
    // The face array may be longer than three indices per face, but never shorter.
    if (o.asset.faces.size() < size_t(o.asset.faceCount) * 3) __builtin_trap();
    for (int32_t i : o.asset.faces)
        if (i < 0 || i >= o.asset.vertexCount) __builtin_trap();
    if (o.derived.edgeCount != int32_t(o.derived.edges.size())) __builtin_trap();
    for (const EdgeEntry& e : o.derived.edges)
        if (e.face >= o.asset.faceCount || (e.other < OpenEdgeMark && e.other >= o.asset.faceCount)) __builtin_trap();
    if (o.frames.count != int32_t(o.frames.positions.size()) || o.frames.count > MaxVertexFrames) __builtin_trap();
    for (const auto& frame : o.frames.positions)
        if (frame.size() != o.asset.vertices.size()) __builtin_trap();
    if (o.effects.flex.on) {
        const FlexBody& b = o.derived.flexBody;
        if (b.controlEdgeCount <= 0 || b.edgeCorners.size() != size_t(b.controlEdgeCount) * 2) __builtin_trap();
        if (b.faceCurves.size() != size_t(b.controlFaceCount)) __builtin_trap();
        // A flex body's mesh is derived from its control mesh: with subdivisions s there are s
        // vertices per control edge and 3s - 5 faces per control face, so s = 3 gives 4 faces for
        // each control face.
        if (o.asset.vertexCount != b.subdivisions * b.controlEdgeCount) __builtin_trap();
        if (o.asset.faceCount != (3 * b.subdivisions - 5) * b.controlFaceCount) __builtin_trap();
        if (b.subdivisions < MinFlexSubdivisions || b.subdivisions > MaxFlexSubdivisions || b.subdivisions % 2 == 0)
            __builtin_trap();
        for (int32_t c : b.edgeCorners)
            if (c < 0 || c >= b.controlPointCount) __builtin_trap();
        // Fur on a flex body needs at least one history snapshot and at most MaxVertexFrames of
        // them.
        if (o.effects.fur.on && (o.derived.furHistory.empty() || o.derived.furHistory.size() > size_t(MaxVertexFrames))) __builtin_trap();
    }
    for (const auto& snapshot : o.derived.furHistory)
        if (snapshot.size() != o.asset.vertices.size()) __builtin_trap();
    // Bump mapping needs two extra texture coordinates and one tangent for each vertex.
    if (o.effects.bump.on && (o.derived.texCoords2.size() != o.asset.vertices.size() * 2 || o.derived.sTangents.size() != o.asset.vertices.size()))
        __builtin_trap();
    // A bump picture holds four bytes per texel, so a 64 by 32 picture must be 8192 bytes long.
    if (!o.effects.bump.picture.empty() &&
        (!powerOfTwo(o.effects.bump.pictureWidth) || !powerOfTwo(o.effects.bump.pictureHeight) || o.effects.bump.pictureWidth > 64 ||
         o.effects.bump.pictureHeight > 64 || o.effects.bump.picture.size() != size_t(o.effects.bump.pictureWidth) * size_t(o.effects.bump.pictureHeight) * 4))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The global lists and the random generators are reset so that each run depends on its input
    // only.
    SceneList.clear();
    TerrainList.clear();
    TerrainOwnedScenes.clear();
    resetRandomGenerators();
    MaterialList = {{"STONE", false, 11}, {"GLASS", true, 12}};
    MemFile file;
    LoadBytes(file, data, size);
    SceneSectionInput input;
    // The error messages start with this name, which is checked below.
    input.fileName = "scr\\scriptqr.ini";
    input.windowWidth = 640;
    input.windowHeight = 480;
    input.services.loadModel = loadModel;
    input.services.makeToonRamp = toonRamp;
    input.services.textureSize = textureSize;
    SceneParseResult result = parseSceneSectionsFrom(file, input);
    CloseFile(file);
    // A parse succeeds exactly when it leaves no error text.
    if (result.ok != result.error.empty()) __builtin_trap();
    // A line that stops the reading is named by its place.
    if (!result.ok && result.error.rfind("scr\\scriptqr.ini:", 0) != 0) __builtin_trap();
    if (result.scenesCreated != int32_t(SceneList.size())) __builtin_trap();
    // A terrain object's arrays are capacities the terrain drawing fills, not a mesh.
    for (const LodTerrain& t : TerrainList) {
        // The product is taken in 64 bits so that large widths and heights cannot overflow before
        // the comparison.
        if (int64_t(t.width) * t.height > MaxTerrainCells) __builtin_trap();
        // at() throws on an index outside the lists, which ends the run as a failure.
        const Object& o = SceneList.at(size_t(t.sceneIndex)).objects.at(size_t(t.objectIndex));
        if (o.asset.vertices.size() != size_t(t.vertexCapacity) || o.asset.faces.size() != size_t(t.faceCapacity) * 3 ||
            o.asset.vertexCount != 0 || o.asset.faceCount != 0 || t.heights.size() != size_t(t.width) * size_t(t.height))
            __builtin_trap();
    }
    for (size_t i = 0; i < SceneList.size(); ++i) {
        const Scene& s = SceneList[i];
        for (size_t k = 0; k < s.objects.size(); ++k) {
            bool terrainObject = false;
            // Terrain objects are skipped because their arrays are capacities rather than a mesh.
            for (const LodTerrain& t : TerrainList)
                terrainObject |= t.sceneIndex == int32_t(i) && t.objectIndex == int32_t(k);
            if (!terrainObject) checkObject(s.objects[k]);
        }
        if (s.lights.size() > size_t(MaxSceneLights)) __builtin_trap();
        int64_t particles = 0;
        for (const ParticleSystem& p : s.particleSystems) {
            if (p.particles.size() != size_t(p.particleCount) || p.particleCount > MaxSystemParticles) __builtin_trap();
            particles += p.particleCount;
        }
        if (s.particleSystems.size() > size_t(MaxSceneParticleSystems) || particles > MaxSceneParticles)
            __builtin_trap();
        if (sceneCopyPolygons(s) > MaxSceneCopyPolygons) __builtin_trap();
        int64_t rounded = 0;
        for (const Object& o : s.objects)
            if (o.effects.flex.on) rounded += o.asset.vertexCount;
        if (rounded > MaxSceneSoftBodyVertices) __builtin_trap();
    }
    // Cleared so that no scene memory is held between runs.
    SceneList.clear();
    return 0;
}
