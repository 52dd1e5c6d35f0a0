// Keyframer nodes: the node header names the record the following chunks belong to,
// dummies are created by name, and parents are found from the order of the nodes.
#include "models/keyframer.h"

#include "models/key_tracks.h"
#include "models/mesh_matrix.h"

namespace {

constexpr size_t NodeHeaderWords = 6;  // two flag words and the parent index after the name
constexpr size_t PivotBytes = 12;
constexpr size_t RangeBytes = 8;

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
// parent. A walk that finds no object, or comes back to an object it has met (a loop
// of names, which would never meet the sibling), gives no parent.
std::string parentFromOrder(LoadState& s, uint16_t parent) {
    if (parent == chunk3ds::NoParent) return {};
    if (s.previousParent == chunk3ds::NoParent || parent > s.previousParent) return s.previousName;
    const std::vector<Object>& objects = s.scene->objects;
    s.climbMark.resize(objects.size(), 0);
    const uint32_t mark = ++s.climbs;
    std::string t = s.previousName;
    for (;;) {
        const int32_t k = findObject(s, t);
        if (k < 0 || s.climbMark[size_t(k)] == mark) return {};
        s.climbMark[size_t(k)] = mark;
        if (objects[size_t(k)].asset.parentId == parent) return objects[size_t(k)].asset.parentName;
        t = objects[size_t(k)].asset.parentName;
    }
}

void readNodeHeader(LoadState& s, const Chunk& c) {
    ByteReader r = chunkReader(s, c);
    const std::string name = readName(r);
    if (r.left() < NodeHeaderWords) {
        // Cut off before its parent index: nothing to go by.
        s.headerObject = -1;
        const size_t named = r.pos - size_t(c.dataStart());
        noteShortRecord(s, "the node header of " + quotedName(name), c, named + NodeHeaderWords, named + r.left());
        return;
    }
    r.skip(4);  // two flag words
    const uint16_t parent = r.u16();
    s.currentName = name;
    std::vector<Object>& objects = s.scene->objects;
    if (name == chunk3ds::DummyName) {
        nameRecord(s.objectNames, int32_t(objects.size()), name);
        objects.push_back(dummyObject());
    }
    s.headerObject = findObject(s, name);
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
    ByteReader r = chunkReader(s, c);
    s.currentName = readName(r);
    Object& o = s.scene->objects[size_t(s.headerObject)];
    renameRecord(s.objectNames, s.headerObject, o.asset.name, s.currentName);
    o.asset.name = s.currentName;
    s.previousName = s.currentName;
}

void readPivot(LoadState& s, const Chunk& c) {
    ByteReader r = chunkReader(s, c);
    const int32_t k = findObject(s, s.currentName);
    if (k < 0) return;
    if (r.left() < PivotBytes)
        return noteShortRecord(s, "the pivot of object " + quotedName(s.currentName), c, PivotBytes, r.left());
    const Vec3 p{r.f32(), r.f32(), r.f32()};
    Object& o = s.scene->objects[size_t(k)];
    applyPivot(o.asset.meshMatrix, o.asset.meshMatrixInverse, p);
}

void readObjectPart(LoadState& s, const Chunk& c) {
    if (c.id == chunk3ds::NodeHeader) return readNodeHeader(s, c);
    if (c.id == chunk3ds::InstanceName) return readInstanceName(s, c);
    if (c.id == chunk3ds::Pivot) return readPivot(s, c);
    const int32_t k = findObject(s, s.currentName);
    if (k < 0) return;
    Object& o = s.scene->objects[size_t(k)];
    const std::string whose = "object " + quotedName(o.asset.name);
    if (c.id == chunk3ds::PositionTrack) readVectorTrack(s, c, whose, o.asset.positionTrack);
    else if (c.id == chunk3ds::ScaleTrack) readVectorTrack(s, c, whose, o.asset.scaleTrack);
    else if (c.id == chunk3ds::RotationTrack) readRotationTrack(s, c, whose, o.asset.rotationTrack);
}

void readCameraPart(LoadState& s, const Chunk& c, bool target) {
    if (c.id == chunk3ds::NodeHeader) return readNodeHeader(s, c);
    if (c.id == chunk3ds::InstanceName) return readInstanceName(s, c);
    const int32_t k = findCamera(s, s.currentName);
    if (k < 0) return;
    Camera& cam = s.scene->cameras[size_t(k)];
    const std::string whose = (target ? "the target of camera " : "camera ") + quotedName(cam.name);
    if (c.id == chunk3ds::PositionTrack) readVectorTrack(s, c, whose, target ? cam.targetTrack : cam.positionTrack);
    else if (target) return;
    else if (c.id == chunk3ds::FovTrack) readScalarTrack(s, c, whose, cam.fovTrack);
    else if (c.id == chunk3ds::RollTrack) readScalarTrack(s, c, whose, cam.rollTrack);
}

void readLightPart(LoadState& s, const Chunk& c) {
    if (c.id == chunk3ds::NodeHeader) return readNodeHeader(s, c);
    if (c.id == chunk3ds::InstanceName) return readInstanceName(s, c);
    const int32_t k = findLight(s, s.currentName);
    if (k >= 0 && c.id == chunk3ds::PositionTrack) {
        Light& light = s.scene->lights[size_t(k)];
        readVectorTrack(s, c, "light " + quotedName(light.name), light.positionTrack);
    }
}

void readNode(LoadState& s, const Chunk& node) {
    ChunkWalk w = walkInside(node);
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
    ChunkWalk w = walkInside(keyframer);
    Chunk c;
    while (nextChunk(s, w, c)) {
        if (c.id == chunk3ds::KeyframeRange) {
            ByteReader r = chunkReader(s, c);
            if (r.left() < RangeBytes) {
                noteShortRecord(s, "the keyframe range", c, RangeBytes, r.left());
                continue;
            }
            s.scene->keyframeStart = r.i32();
            s.scene->keyframeEnd = r.i32();
        } else if (c.id >= chunk3ds::ObjectNode && c.id <= chunk3ds::LightNode) {
            readNode(s, c);
        }
    }
}
