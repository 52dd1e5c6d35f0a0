// The .3DS chunks of a model: the editor part (ambient, meshes, lights, cameras in
// the order of the source) and the keyframer (range, then the object nodes depth
// first so that the loader's parent rule finds the parents the source names, then
// camera, target and light nodes).
#include <cmath>
#include <map>

#include "models/chunk_ids.h"
#include "resources/bytes.h"
#include "tools/model/model.h"
#include "tools/model/model_rotation.h"

namespace {

constexpr double DegreesToRadians = 3.14159265358979323846 / 180.0;
// Horizontal width of 35 mm film: gives a lens its field of view.
constexpr double FilmWidthMm = 36.0;

// Chunks whose length is patched in when they close.
struct ChunkWriter {
    explicit ChunkWriter(std::vector<uint8_t>& o) : out(o), w{o} {}
    std::vector<uint8_t>& out;
    ByteWriter w;
    std::vector<size_t> open;  // start of each open chunk

    void begin(uint16_t id) {
        open.push_back(out.size());
        w.u16(id);
        w.u32(0);
    }
    void end() {
        const size_t start = open.back();
        open.pop_back();
        const uint32_t length = uint32_t(out.size() - start);
        for (int i = 0; i < 4; ++i) out[start + 2 + size_t(i)] = uint8_t(length >> (8 * i));
    }
    void name(const std::string& s) {
        w.bytes(s.data(), s.size());
        w.u8(0);
    }
    void vec3(const Vec3& v) {
        w.f32(v.x);
        w.f32(v.y);
        w.f32(v.z);
    }
    void colour(float r, float g, float b) {
        begin(chunk3ds::ColourFloat);
        w.f32(r);
        w.f32(g);
        w.f32(b);
        end();
    }
};

// One key as written: frame, spline settings, then the value's floats.
struct WrittenKey {
    int32_t frame = 0;
    uint16_t splineFlags = 0;
    std::array<float, SplineValueCount> spline{};
    std::array<float, 4> value{};
};

void track(ChunkWriter& c, uint16_t id, const std::vector<WrittenKey>& keys, size_t values) {
    c.begin(id);
    c.w.u16(0);  // track flags: play once
    c.w.u32(0);
    c.w.u32(0);
    c.w.u32(uint32_t(keys.size()));
    for (const WrittenKey& k : keys) {
        c.w.u32(uint32_t(k.frame));
        c.w.u16(k.splineFlags);
        for (int bit = 0; bit < SplineValueCount; ++bit)
            if (k.splineFlags & (1u << bit)) c.w.f32(k.spline[size_t(bit)]);
        for (size_t i = 0; i < values; ++i) c.w.f32(k.value[i]);
    }
    c.end();
}

// The source's keys as written, or one key at frame 0 holding `fallback` when it
// gives none: every node carries every track of its kind, as exported files do.
std::vector<WrittenKey> plainKeys(const SourceTrack& t, size_t values, std::array<float, 4> fallback) {
    std::vector<WrittenKey> keys;
    for (const SourceKey& s : t.keys) {
        WrittenKey k;
        k.frame = s.frame;
        k.splineFlags = s.splineFlags;
        k.spline = s.spline;
        for (size_t i = 0; i < values; ++i) k.value[i] = float(s.value[i]);
        keys.push_back(k);
    }
    if (keys.empty()) {
        WrittenKey k;
        k.value = fallback;
        keys.push_back(k);
    }
    return keys;
}

std::vector<WrittenKey> rotationKeys(const SourceTrack& t, const QuatD& fallback) {
    std::vector<QuatD> absolute;
    for (const SourceKey& s : t.keys)
        absolute.push_back(quatFromAxisAngleD(s.value[0] * DegreesToRadians, s.value[1], s.value[2], s.value[3]));
    if (absolute.empty()) absolute.push_back(fallback);
    const std::vector<RelativeRotation> rel = relativeRotationKeys(absolute);
    std::vector<WrittenKey> keys(rel.size());
    for (size_t i = 0; i < rel.size(); ++i) {
        if (i < t.keys.size()) {
            keys[i].frame = t.keys[i].frame;
            keys[i].splineFlags = t.keys[i].splineFlags;
            keys[i].spline = t.keys[i].spline;
        }
        keys[i].value = {rel[i].angle, rel[i].x, rel[i].y, rel[i].z};
    }
    return keys;
}

void mesh(ChunkWriter& c, const SourceObject& o) {
    c.begin(chunk3ds::NamedObject);
    c.name(o.name);
    c.begin(chunk3ds::TriMesh);

    c.begin(chunk3ds::Vertices);
    c.w.u16(uint16_t(o.vertices.size()));
    for (const Vec3& v : o.vertices) c.vec3(v);
    c.end();

    if (o.hasTexCoords) {
        // The loader negates v as it reads it.
        c.begin(chunk3ds::TexCoords);
        c.w.u16(uint16_t(o.vertices.size()));
        for (size_t i = 0; i < o.vertices.size(); ++i) {
            c.w.f32(o.texCoords[2 * i]);
            c.w.f32(-o.texCoords[2 * i + 1]);
        }
        c.end();
    }

    c.begin(chunk3ds::LocalAxes);
    for (const Vec3& a : o.axes) c.vec3(a);
    c.vec3(o.origin);
    c.end();

    c.begin(chunk3ds::Faces);
    c.w.u16(uint16_t(o.faceFlags.size()));
    for (size_t f = 0; f < o.faceFlags.size(); ++f) {
        for (size_t k = 0; k < 3; ++k) c.w.u16(o.faces[3 * f + k]);
        c.w.u16(o.faceFlags[f]);
    }
    c.end();

    c.end();
    c.end();
}

void light(ChunkWriter& c, const SourceLight& li) {
    c.begin(chunk3ds::NamedObject);
    c.name(li.name);
    c.begin(chunk3ds::Light);
    c.vec3(li.position);
    c.colour(li.colour[0], li.colour[1], li.colour[2]);
    c.end();
    c.end();
}

void camera(ChunkWriter& c, const SourceCamera& cam) {
    c.begin(chunk3ds::NamedObject);
    c.name(cam.name);
    c.begin(chunk3ds::Camera);
    c.vec3(cam.position);
    c.vec3(cam.target);
    c.w.f32(cam.roll);
    c.w.f32(cam.lens);
    c.end();
    c.end();
}

void nodeHeader(ChunkWriter& c, uint16_t id, const std::string& name, uint16_t parent) {
    c.begin(chunk3ds::NodeId);  // node id: not read by the player, kept for other readers
    c.w.u16(id);
    c.end();
    c.begin(chunk3ds::NodeHeader);
    c.name(name);
    c.w.u16(0);
    c.w.u16(0);
    c.w.u16(parent);
    c.end();
}

// Objects in depth-first order, each parent before its children, roots and
// siblings in the order of the source. The loader finds a node's parent from its
// parent index and the node before it, which is only sound in this order.
std::vector<size_t> depthFirst(const std::vector<SourceObject>& objects) {
    std::map<std::string, size_t> index;
    for (size_t i = 0; i < objects.size(); ++i) index[objects[i].name] = i;
    std::vector<std::vector<size_t>> children(objects.size());
    std::vector<size_t> roots;
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i].parent.empty())
            roots.push_back(i);
        else
            children[index.at(objects[i].parent)].push_back(i);
    }
    std::vector<size_t> order;
    std::vector<size_t> stack(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        const size_t i = stack.back();
        stack.pop_back();
        order.push_back(i);
        stack.insert(stack.end(), children[i].rbegin(), children[i].rend());
    }
    return order;
}

void objectNode(ChunkWriter& c, const SourceObject& o, uint16_t id, uint16_t parent) {
    c.begin(chunk3ds::ObjectNode);
    nodeHeader(c, id, o.isDummy ? chunk3ds::DummyName : o.name, parent);
    if (o.isDummy) {
        c.begin(chunk3ds::InstanceName);
        c.name(o.name);
        c.end();
    }
    c.begin(chunk3ds::Pivot);
    c.vec3(o.pivot);
    c.end();
    // Without keys a mesh stays where its vertices are: its pivot point placed at
    // the pivot's place in the mesh, its local axes turned back onto the mesh. A
    // dummy without keys is a plain identity node.
    std::array<float, 4> place{};
    QuatD turn;
    if (!o.isDummy) {
        const auto& a = o.axes;
        const Vec3& p = o.pivot;
        place = {float(o.origin.x + double(p.x) * a[0].x + double(p.y) * a[1].x + double(p.z) * a[2].x),
                 float(o.origin.y + double(p.x) * a[0].y + double(p.y) * a[1].y + double(p.z) * a[2].y),
                 float(o.origin.z + double(p.x) * a[0].z + double(p.y) * a[1].z + double(p.z) * a[2].z), 0.0f};
        turn = quatFromLocalAxes(o.axes);
    }
    track(c, chunk3ds::PositionTrack, plainKeys(o.positionKeys, 3, place), 3);
    track(c, chunk3ds::RotationTrack, rotationKeys(o.rotationKeys, turn), 4);
    track(c, chunk3ds::ScaleTrack, plainKeys(o.scaleKeys, 3, {1, 1, 1, 0}), 3);
    c.end();
}

void cameraNodes(ChunkWriter& c, const SourceCamera& cam, uint16_t id) {
    c.begin(chunk3ds::CameraNode);
    nodeHeader(c, id, cam.name, chunk3ds::NoParent);
    track(c, chunk3ds::PositionTrack,
          plainKeys(cam.positionKeys, 3, {cam.position.x, cam.position.y, cam.position.z, 0}), 3);
    const float fov = float(2.0 * std::atan(0.5 * FilmWidthMm / cam.lens) / DegreesToRadians);
    track(c, chunk3ds::FovTrack, plainKeys(cam.fovKeys, 1, {fov, 0, 0, 0}), 1);
    track(c, chunk3ds::RollTrack, plainKeys(cam.rollKeys, 1, {cam.roll, 0, 0, 0}), 1);
    c.end();
    // The target node carries its camera's name.
    c.begin(chunk3ds::TargetNode);
    nodeHeader(c, uint16_t(id + 1), cam.name, chunk3ds::NoParent);
    track(c, chunk3ds::PositionTrack, plainKeys(cam.targetKeys, 3, {cam.target.x, cam.target.y, cam.target.z, 0}), 3);
    c.end();
}

void lightNode(ChunkWriter& c, const SourceLight& li, uint16_t id) {
    c.begin(chunk3ds::LightNode);
    nodeHeader(c, id, li.name, chunk3ds::NoParent);
    track(c, chunk3ds::PositionTrack,
          plainKeys(li.positionKeys, 3, {li.position.x, li.position.y, li.position.z, 0}), 3);
    c.end();
}

}  // namespace

std::vector<uint8_t> writeModelFile(const ModelSource& model) {
    std::vector<uint8_t> out;
    ChunkWriter c{out};
    c.begin(chunk3ds::Main);
    c.begin(chunk3ds::Version);  // file version, for other readers
    c.w.u32(3);
    c.end();

    c.begin(chunk3ds::Editor);
    c.begin(chunk3ds::MeshVersion);  // mesh version, likewise
    c.w.u32(3);
    c.end();
    c.begin(chunk3ds::Ambient);
    c.colour(model.ambient[0], model.ambient[1], model.ambient[2]);
    c.end();
    for (const SourceEntry& e : model.order) {
        if (e.kind == SourceKind::Object) {
            if (!model.objects[e.index].isDummy) mesh(c, model.objects[e.index]);
        } else if (e.kind == SourceKind::Light) {
            light(c, model.lights[e.index]);
        } else {
            camera(c, model.cameras[e.index]);
        }
    }
    c.end();

    c.begin(chunk3ds::Keyframer);
    c.begin(chunk3ds::KeyframeRange);
    c.w.i32(model.firstFrame);
    c.w.i32(model.lastFrame);
    c.end();
    // Node ids count every node, in the order written; a parent index is its parent's id.
    const std::vector<size_t> order = depthFirst(model.objects);
    std::map<std::string, uint16_t> nodeId;
    uint16_t next = 0;
    for (size_t i : order) {
        const SourceObject& o = model.objects[i];
        const uint16_t parent = o.parent.empty() ? chunk3ds::NoParent : nodeId.at(o.parent);
        nodeId[o.name] = next;
        objectNode(c, o, next++, parent);
    }
    for (const SourceCamera& cam : model.cameras) {
        cameraNodes(c, cam, next);
        next = uint16_t(next + 2);
    }
    for (const SourceLight& li : model.lights) lightNode(c, li, next++);
    c.end();

    c.end();
    return out;
}

bool compileModelSource(std::string_view text, std::vector<uint8_t>& bytes, std::string& error) {
    ModelSource model;
    if (!parseModelSource(text, model, error)) return false;
    bytes = writeModelFile(model);
    return true;
}
