// The 3DS loader's top: the main chunk, the editor scan, named objects with their
// lights and cameras, the ambient colour, and the limit on lights.
#include "models/load3ds.h"

#include <algorithm>

#include "models/chunk_walk.h"
#include "models/keyframer.h"
#include "models/mesh.h"
#include "resources/files.h"

ByteReader readerAt(const LoadState& s, size_t pos) {
    ByteReader r;
    r.data = s.data;
    r.size = s.size;
    r.pos = std::min(pos, s.size);
    return r;
}

std::string readName(ByteReader& r) {
    std::string name = r.zeroTerminated();
    if (name.size() > MaxRecordName) name.resize(MaxRecordName);
    return name;
}

namespace {

const std::string& recordName(const Object& o) { return o.asset.name; }
const std::string& recordName(const Camera& c) { return c.name; }
const std::string& recordName(const Light& l) { return l.name; }

template <typename Record>
int32_t findByName(const std::vector<Record>& records, const std::string& name) {
    for (size_t i = 0; i < records.size(); ++i)
        if (recordName(records[i]) == name) return int32_t(i);
    return -1;
}

// The colour chunk that must open the chunk at `pos`, if it is one of the float
// forms; either way the colour read last is the answer.
std::array<float, 3> colourAt(LoadState& s, uint64_t pos) {
    Chunk c;
    if (peekChunk(s, pos, c) && (c.id == chunk3ds::ColourFloat || c.id == chunk3ds::LinearColourFloat)) {
        ByteReader r = readerAt(s, size_t(c.dataStart()));
        if (r.left() >= 12)
            for (float& v : s.lastColour) v = r.f32();
    }
    return s.lastColour;
}

void readLight(LoadState& s, const Chunk& c, const std::string& name) {
    ByteReader r = readerAt(s, size_t(c.dataStart()));
    if (r.left() < chunk3ds::LightBytes) return;
    Light light;
    light.name = name;
    light.position.x = r.f32();
    light.position.y = r.f32();
    light.position.z = r.f32();
    light.colour = colourAt(s, r.pos);
    s.scene->lights.push_back(std::move(light));
}

void readCamera(LoadState& s, const Chunk& c, const std::string& name) {
    ByteReader r = readerAt(s, size_t(c.dataStart()));
    if (r.left() < chunk3ds::CameraBytes) return;
    Camera camera;
    camera.name = name;
    camera.position = {r.f32(), r.f32(), r.f32()};
    camera.target = {r.f32(), r.f32(), r.f32()};
    camera.roll = r.f32();
    camera.lens = r.f32();
    s.scene->cameras.push_back(std::move(camera));
}

// A name, then its parts up to the first chunk that is not one.
void readNamedObject(LoadState& s, const Chunk& object) {
    ByteReader r = readerAt(s, size_t(object.dataStart()));
    const std::string name = readName(r);
    ChunkWalk w = walkToEnd(s, r.pos);
    Chunk c;
    while (nextChunk(s, w, c, chunk3ds::ObjectPartFirst, chunk3ds::ObjectPartLast)) {
        if (c.id == chunk3ds::TriMesh) readMesh(s, c, name);
        else if (c.id == chunk3ds::Light) readLight(s, c, name);
        else if (c.id == chunk3ds::Camera) readCamera(s, c, name);
    }
}

// From the editor's first part to the end of the file: exporters put the keyframer
// after the editor chunk, not inside it, so the scan runs on past the editor's end.
void scanEditor(LoadState& s, const Chunk& editor) {
    ChunkWalk w = walkToEnd(s, editor.dataStart());
    Chunk c;
    while (nextChunk(s, w, c)) {
        if (c.id == chunk3ds::Ambient) s.scene->ambient = colourAt(s, c.dataStart());
        else if (c.id == chunk3ds::NamedObject) readNamedObject(s, c);
        else if (c.id == chunk3ds::Keyframer) readKeyframer(s, c);
    }
}

}  // namespace

int32_t findObject(const Scene& scene, const std::string& name) { return findByName(scene.objects, name); }
int32_t findCamera(const Scene& scene, const std::string& name) { return findByName(scene.cameras, name); }
int32_t findLight(const Scene& scene, const std::string& name) { return findByName(scene.lights, name); }

Load3dsResult load3dsBytes(const uint8_t* data, size_t size, Scene& scene) {
    scene.objects.clear();
    scene.cameras.clear();
    scene.lights.clear();
    scene.ambient = {};
    scene.keyframeStart = scene.keyframeEnd = 0;
    LoadState s;
    s.data = data;
    s.size = data ? size : 0;
    s.scene = &scene;
    Chunk main;
    // Anything but a main chunk is not a model file: nothing to read, no complaint.
    if (peekChunk(s, 0, main) && main.id == chunk3ds::Main) {
        // The main level runs to the end of the file, whatever the main chunk's length.
        ChunkWalk w = walkToEnd(s, main.dataStart());
        Chunk c;
        while (nextChunk(s, w, c))
            if (c.id == chunk3ds::Editor) scanEditor(s, c);
    }
    if (scene.lights.size() > size_t(MaxSceneLights)) scene.lights.resize(size_t(MaxSceneLights));
    Load3dsResult result;
    result.ok = !s.failed();
    result.error = s.error;
    return result;
}

Load3dsResult load3ds(const char* name, Scene& scene) {
    const std::vector<uint8_t> bytes = LoadFileBytes(name);
    Load3dsResult result = load3dsBytes(bytes.data(), bytes.size(), scene);
    if (!result.ok) result.error = std::string(name) + ": " + result.error;
    return result;
}
