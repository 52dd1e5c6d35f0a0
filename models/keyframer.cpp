// Keyframer nodes: the node header names the record the following chunks belong to,
// dummies are created by name, and parents are found from the order of the nodes.
#include "models/keyframer.h"

#include "models/key_tracks.h"
#include "models/mesh_matrix.h"

namespace {

Object dummyObject() {
    Object o;
    o.asset.name = chunk3ds::DummyName;
    o.asset.isDummy = true;
    o.lastFrame.visible = false;  // never drawn
    return o;
}

// The parent of a node from the node before it: nodes come depth first, so a parent
// index above the previous node's names that node; otherwise the walk climbs from
// the previous node until it meets a sibling (same parent index) and takes its
// parent. A walk that finds no object, or climbs more steps than there are objects
// (a loop of names), gives no parent.
std::string parentFromOrder(const LoadState& s, uint16_t parent) {
    if (parent == chunk3ds::NoParent) return {};
    if (s.previousParent == chunk3ds::NoParent || parent > s.previousParent) return s.previousName;
    const std::vector<Object>& objects = s.scene->objects;
    std::string t = s.previousName;
    for (size_t step = 0; step < objects.size(); ++step) {
        const int32_t k = findObject(*s.scene, t);
        if (k < 0) return {};
        if (objects[size_t(k)].asset.parentId == parent) return objects[size_t(k)].asset.parentName;
        t = objects[size_t(k)].asset.parentName;
    }
    return {};
}

void readNodeHeader(LoadState& s, const Chunk& c) {
    ByteReader r = readerAt(s, size_t(c.dataStart()));
    const std::string name = readName(r);
    if (r.left() < 6) {
        // Cut off before its parent index: nothing to go by.
        s.headerObject = -1;
        return;
    }
    r.skip(4);  // two flag words
    const uint16_t parent = r.u16();
    s.currentName = name;
    std::vector<Object>& objects = s.scene->objects;
    if (name == chunk3ds::DummyName) objects.push_back(dummyObject());
    s.headerObject = findObject(*s.scene, name);
    if (s.headerObject < 0) return;
    Object& o = objects[size_t(s.headerObject)];
    o.asset.parentId = parent;
    o.asset.parentName = parentFromOrder(s, parent);
    s.previousParent = parent;
    s.previousName = name;
}

// The instance name of a dummy renames the object its header found. Without one it
// renames nothing and changes nothing, so the node's other chunks stay unclaimed.
void readInstanceName(LoadState& s, const Chunk& c) {
    if (s.headerObject < 0) return;
    ByteReader r = readerAt(s, size_t(c.dataStart()));
    s.currentName = readName(r);
    s.scene->objects[size_t(s.headerObject)].asset.name = s.currentName;
    s.previousName = s.currentName;
}

void readPivot(LoadState& s, const Chunk& c) {
    ByteReader r = readerAt(s, size_t(c.dataStart()));
    const int32_t k = findObject(*s.scene, s.currentName);
    if (k < 0 || r.left() < 12) return;
    const Vec3 p{r.f32(), r.f32(), r.f32()};
    Object& o = s.scene->objects[size_t(k)];
    applyPivot(o.asset.meshMatrix, o.asset.meshMatrixInverse, p);
}

void readObjectPart(LoadState& s, const Chunk& c) {
    if (c.id == chunk3ds::NodeHeader) return readNodeHeader(s, c);
    if (c.id == chunk3ds::InstanceName) return readInstanceName(s, c);
    if (c.id == chunk3ds::Pivot) return readPivot(s, c);
    const int32_t k = findObject(*s.scene, s.currentName);
    if (k < 0) return;
    Object& o = s.scene->objects[size_t(k)];
    if (c.id == chunk3ds::PositionTrack) readVectorTrack(s, c, o.asset.positionTrack);
    else if (c.id == chunk3ds::ScaleTrack) readVectorTrack(s, c, o.asset.scaleTrack);
    else if (c.id == chunk3ds::RotationTrack) readRotationTrack(s, c, o.asset.rotationTrack);
}

void readCameraPart(LoadState& s, const Chunk& c, bool target) {
    if (c.id == chunk3ds::NodeHeader) return readNodeHeader(s, c);
    if (c.id == chunk3ds::InstanceName) return readInstanceName(s, c);
    const int32_t k = findCamera(*s.scene, s.currentName);
    if (k < 0) return;
    Camera& cam = s.scene->cameras[size_t(k)];
    if (c.id == chunk3ds::PositionTrack) readVectorTrack(s, c, target ? cam.targetTrack : cam.positionTrack);
    else if (target) return;
    else if (c.id == chunk3ds::FovTrack) readScalarTrack(s, c, cam.fovTrack);
    else if (c.id == chunk3ds::RollTrack) readScalarTrack(s, c, cam.rollTrack);
}

void readLightPart(LoadState& s, const Chunk& c) {
    if (c.id == chunk3ds::NodeHeader) return readNodeHeader(s, c);
    if (c.id == chunk3ds::InstanceName) return readInstanceName(s, c);
    const int32_t k = findLight(*s.scene, s.currentName);
    if (k >= 0 && c.id == chunk3ds::PositionTrack) readVectorTrack(s, c, s.scene->lights[size_t(k)].positionTrack);
}

void readNode(LoadState& s, const Chunk& node) {
    ChunkWalk w = walkInside(s, node);
    Chunk c;
    while (nextChunk(s, w, c)) {
        switch (node.id) {
        case chunk3ds::ObjectNode: readObjectPart(s, c); break;
        case chunk3ds::CameraNode: readCameraPart(s, c, false); break;
        case chunk3ds::TargetNode: readCameraPart(s, c, true); break;
        case chunk3ds::LightNode: readLightPart(s, c); break;
        default: break;
        }
    }
}

}  // namespace

void readKeyframer(LoadState& s, const Chunk& keyframer) {
    ChunkWalk w = walkInside(s, keyframer);
    Chunk c;
    while (nextChunk(s, w, c)) {
        if (c.id == chunk3ds::KeyframeRange) {
            ByteReader r = readerAt(s, size_t(c.dataStart()));
            if (r.left() < 8) continue;
            s.scene->keyframeStart = r.i32();
            s.scene->keyframeEnd = r.i32();
        } else if (c.id >= chunk3ds::ObjectNode && c.id <= chunk3ds::LightNode) {
            readNode(s, c);
        }
    }
}
