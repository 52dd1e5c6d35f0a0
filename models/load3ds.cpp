// The 3DS loader's top: the main chunk, the editor data, named objects with their
// lights and cameras, the ambient colour, and the limit on lights.
#include "models/load3ds.h"

#include <cstdio>

#include "models/chunk_walk.h"
#include "models/keyframer.h"
#include "models/mesh.h"
#include "resources/files.h"

namespace {

// The colour chunk that must open `parent`'s data at `pos`, if it is one of the float
// forms; either way the colour read last is the answer.
std::array<float, 3> colourAt(LoadState& s, const Chunk& parent, uint64_t pos) {
    Chunk c;
    if (peekChunk(s, pos, parent.stop, c) && (c.id == chunk3ds::ColourFloat || c.id == chunk3ds::LinearColourFloat)) {
        ByteReader r = chunkReader(s, c);
        if (r.left() >= chunk3ds::ColourFloatBytes)
            for (float& v : s.lastColour) v = r.f32();
        else
            noteShortRecord(s, "a colour", c, chunk3ds::ColourFloatBytes, r.left());
    }
    return s.lastColour;
}

void readLight(LoadState& s, const Chunk& c, const std::string& name) {
    ByteReader r = chunkReader(s, c);
    if (r.left() < chunk3ds::LightBytes)
        return noteShortRecord(s, "light " + quotedName(name), c, chunk3ds::LightBytes, r.left());
    Light light;
    light.name = name;
    light.position.x = r.f32();
    light.position.y = r.f32();
    light.position.z = r.f32();
    light.colour = colourAt(s, c, r.pos);
    nameRecord(s.lightNames, int32_t(s.scene->lights.size()), name);
    s.scene->lights.push_back(std::move(light));
}

void readCamera(LoadState& s, const Chunk& c, const std::string& name) {
    ByteReader r = chunkReader(s, c);
    if (r.left() < chunk3ds::CameraBytes)
        return noteShortRecord(s, "camera " + quotedName(name), c, chunk3ds::CameraBytes, r.left());
    Camera camera;
    camera.name = name;
    camera.position = {r.f32(), r.f32(), r.f32()};
    camera.target = {r.f32(), r.f32(), r.f32()};
    camera.roll = r.f32();
    camera.lens = r.f32();
    nameRecord(s.cameraNames, int32_t(s.scene->cameras.size()), name);
    s.scene->cameras.push_back(std::move(camera));
}

// A name, then its parts up to the first chunk that is not one.
void readNamedObject(LoadState& s, const Chunk& object) {
    ByteReader r = chunkReader(s, object);
    const std::string name = readName(r);
    ChunkWalk w = walkInside(object, r.pos - object.dataStart());
    Chunk c;
    while (nextChunk(s, w, c, chunk3ds::ObjectPartFirst, chunk3ds::ObjectPartLast)) {
        if (c.id == chunk3ds::TriMesh) readMesh(s, c, name);
        else if (c.id == chunk3ds::Light) readLight(s, c, name);
        else if (c.id == chunk3ds::Camera) readCamera(s, c, name);
    }
    notePartsStopped(s, w, "object " + quotedName(name), "an object part");
}

// One chunk among the editor data: the ambient colour, a named object or the
// keyframer; anything else is skipped. An editor chunk inside the editor data is not
// read: its data would be the editor's own again.
void readEditorPart(LoadState& s, const Chunk& c, const ChunkWalk& w) {
    if (c.id == chunk3ds::Ambient) s.scene->ambient = colourAt(s, c, c.dataStart());
    else if (c.id == chunk3ds::NamedObject) readNamedObject(s, c);
    else if (c.id == chunk3ds::Keyframer) readKeyframer(s, c);
    else if (c.id == chunk3ds::Editor)
        noteLoss(s, Loss::Misplaced,
                 "editor chunk " + chunkPlace(c.id, c.start) + " lies inside chunk " +
                     chunkPlace(w.parentId, w.parentStart) + " and is not read");
}

void readEditor(LoadState& s, const Chunk& editor) {
    ChunkWalk w = walkInside(editor);
    Chunk c;
    while (nextChunk(s, w, c)) readEditorPart(s, c, w);
}

// The main level, to the end of the file. Exporters put the keyframer after the editor
// chunk, not inside it, so once an editor chunk has been read the main level is read
// as editor data too; each chunk is still read once, in file order, however many
// editor chunks there are.
void readMainLevel(LoadState& s, const Chunk& main) {
    ChunkWalk w = walkMainLevel(s, main);
    Chunk c;
    bool editorSeen = false;
    while (nextChunk(s, w, c)) {
        if (c.id == chunk3ds::Editor) {
            editorSeen = true;
            readEditor(s, c);
        } else if (editorSeen) {
            readEditorPart(s, c, w);
        } else if (c.id == chunk3ds::Keyframer || c.id == chunk3ds::NamedObject || c.id == chunk3ds::Ambient) {
            noteLoss(s, Loss::Misplaced,
                     "chunk " + chunkPlace(c.id, c.start) + " comes before any editor chunk and is not read");
        }
    }
}

}  // namespace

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
    if (peekChunk(s, 0, s.size, main) && main.id == chunk3ds::Main) {
        // The main level runs to the end of the file, whatever the main chunk's length;
        // a length past the end says the file was cut.
        if (main.end > s.size) noteOverrun(s, main, walkMainLevel(s, main));
        readMainLevel(s, main);
    }
    if (scene.lights.size() > size_t(MaxSceneLights)) {
        noteLoss(s, Loss::LightsOverLimit,
                 "the file holds " + std::to_string(scene.lights.size()) + " lights; a scene keeps the first " +
                     std::to_string(MaxSceneLights) + " and ignores the rest");
        scene.lights.resize(size_t(MaxSceneLights));
    }
    Load3dsResult result;
    result.ok = !s.failed();
    result.error = s.error;
    result.warnings = lossLines(s);
    return result;
}

Load3dsResult load3ds(const char* name, Scene& scene) {
    const std::vector<uint8_t> bytes = LoadFileBytes(name);
    return load3dsBytes(bytes.data(), bytes.size(), scene);
}

std::string load3dsMessage(const std::string& file, const Load3dsResult& result) {
    std::string parts;
    if (!result.ok) parts = result.error + "; the scene keeps what was read before it";
    for (const std::string& w : result.warnings) parts += (parts.empty() ? "" : "; ") + w;
    return parts.empty() ? std::string() : "model " + quotedName(file) + ": " + parts;
}
