// Writing scenes, objects, cameras, lights and key tracks as JSON text.
#include "tools/model3ds/scene_json.h"

#include <charconv>
#include <cmath>
#include <map>

#include "core/json_text.h"
#include "models/rotation_keys.h"

namespace {

// Json gathers all output in `out`, and each writer only appends to it. Callers write their own
// keys, commas and brackets, so the text is valid JSON only when every sequence of calls closes
// what it opens.
struct Json {
    std::string out;

    void raw(const char* s) { out += s; }

    // Quoting and escaping of the text are left to jsonText.
    void string(const std::string& s) { out += jsonText(s); }

    // The shortest text that reads back as the same float, padded to four decimals.
    void number(float v) {
        // NaN and the infinities have no JSON number form, so they print as null.
        if (!std::isfinite(v)) {
            out += "null";
            return;
        }
        char buf[48];
        // to_chars with no format gives the shortest text that reads back as the same float.
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        std::string s(buf, r.ptr);
        // Exponent forms such as 1e+20 are left alone, because padding them would add zeros to the
        // exponent. For example, 1.5 becomes "1.5000", 2 becomes "2." and then "2.0000", and
        // 0.123456 already has six decimals so it stays as it is.
        if (s.find('e') == std::string::npos) {
            size_t dot = s.find('.');
            if (dot == std::string::npos) {
                dot = s.size();
                s += '.';
            }
            while (s.size() - dot - 1 < 4) s += '0';
        }
        out += s;
    }

    void integer(long long v) { out += std::to_string(v); }

    void floats(const float* v, size_t n) {
        out += '[';
        for (size_t i = 0; i < n; ++i) {
            if (i) out += ", ";
            number(v[i]);
        }
        out += ']';
    }
    // Components print in x, y, z order.
    void vec3(const Vec3& v) {
        const float f[3] = {v.x, v.y, v.z};
        floats(f, 3);
    }
    void quat(const Quaternion& q) {
        // Quaternions print with w first, as [w, x, y, z], not in x, y, z, w order.
        const float f[4] = {q.w, q.x, q.y, q.z};
        floats(f, 4);
    }
    // Writes the indent, the quoted name and ": "; the caller's next call writes the value.
    void key(const std::string& indent, const char* name) {
        out += indent;
        string(name);
        out += ": ";
    }

    // A list, one element per call of `each`, separated by commas.
    template <typename Each>
    void list(size_t n, Each each) {
        out += '[';
        for (size_t i = 0; i < n; ++i) {
            if (i) out += ", ";
            each(i);
        }
        out += ']';
    }
};

void track(Json& j, const KeyTrack& t) {
    j.raw("{\"key_count\": ");
    // The same count drives key_count and the indexing of t.keys, so keys must hold at least count
    // entries.
    j.integer(t.count);
    j.raw(", \"keys\": ");
    j.list(size_t(t.count), [&](size_t i) {
        const PositionKey& k = t.keys[i];
        j.raw("{\"frame\": ");
        j.integer(k.frame);
        j.raw(", \"tangent_scale\": ");
        j.number(k.tangentScale);
        j.raw(", \"value\": ");
        j.vec3(k.value);
        j.raw(", \"tangent\": ");
        j.vec3(k.tangent);
        j.raw("}");
    });
    j.raw("}");
}

void rotationTrack(Json& j, const RotationTrack& t) {
    j.raw("{\"key_count\": ");
    j.integer(t.count);
    j.raw(", \"keys\": ");
    j.list(size_t(t.count), [&](size_t i) {
        const RotationKey& k = t.keys[i];
        j.raw("{\"frame\": ");
        j.integer(k.frame);
        j.raw(", \"q\": ");
        j.quat(k.q);
        j.raw(", \"in_control\": ");
        // The in and out controls print only where hasInControl or hasOutControl accept this key's
        // index within a track of count keys. Everywhere else the slot is null, so the key order
        // within the object stays fixed.
        if (hasInControl(t.count, int32_t(i))) j.quat(k.inControl);
        else j.raw("null");
        j.raw(", \"out_control\": ");
        if (hasOutControl(t.count, int32_t(i))) j.quat(k.outControl);
        else j.raw("null");
        j.raw("}");
    });
    j.raw("}");
}

void object(Json& j, const Object& o) {
    // Six spaces place the fields inside the four-space brace that records lays out.
    const std::string in = "      ";
    j.raw("    {\n");
    j.key(in, "name");
    j.string(o.asset.name);
    j.raw(",\n");
    j.key(in, "is_dummy");
    j.raw(o.asset.isDummy ? "true" : "false");
    j.raw(",\n");
    j.key(in, "vertex_count");
    j.integer(o.asset.vertexCount);
    j.raw(",\n");
    j.key(in, "face_count");
    j.integer(o.asset.faceCount);
    j.raw(",\n");
    j.key(in, "tex_coord_count");
    j.integer(o.asset.texCoordCount);
    j.raw(",\n");
    j.key(in, "vertices");
    j.list(size_t(o.asset.vertexCount), [&](size_t i) { j.vec3(o.asset.vertices[i]); });
    j.raw(",\n");
    j.key(in, "tex_coords");
    // Each vertex index gets one [u, v] pair, read from texCoords at 2*i and 2*i+1.
    j.list(size_t(o.asset.vertexCount), [&](size_t i) { j.floats(&o.asset.texCoords[2 * i], 2); });
    j.raw(",\n");
    j.key(in, "faces");
    j.list(size_t(o.asset.faceCount), [&](size_t f) {
        // Faces are stored flat, three indices per face. Face 2, for example, is faces[6],
        // faces[7] and faces[8].
        j.list(3, [&](size_t k) { j.integer(o.asset.faces[3 * f + k]); });
    });
    j.raw(",\n");
    j.key(in, "face_flags");
    j.list(size_t(o.asset.faceCount), [&](size_t f) { j.integer(o.asset.faceFlags[f]); });
    j.raw(",\n");
    // std::map keeps the distinct flags in ascending order. Flags 7, 3, 7 give [[3, 1], [7, 2]].
    std::map<uint16_t, int32_t> histogram;
    for (int32_t f = 0; f < o.asset.faceCount; ++f) ++histogram[o.asset.faceFlags[size_t(f)]];
    j.key(in, "face_flags_histogram");
    // The callback ignores its index and advances this iterator instead. That works because list
    // calls it exactly histogram.size() times, in order.
    auto it = histogram.begin();
    j.list(histogram.size(), [&](size_t) {
        j.raw("[");
        j.integer(it->first);
        j.raw(", ");
        j.integer(it->second);
        j.raw("]");
        ++it;
    });
    j.raw(",\n");
    j.key(in, "face_normals");
    j.list(size_t(o.asset.faceCount), [&](size_t f) { j.vec3(o.asset.faceNormals[f]); });
    j.raw(",\n");
    j.key(in, "vertex_normals");
    j.list(size_t(o.asset.vertexCount), [&](size_t i) { j.vec3(o.asset.vertexNormals[i]); });
    j.raw(",\n");
    j.key(in, "bounding_box");
    // Without bounds, both bounding_box and bounding_corners print null rather than stale corners.
    if (o.asset.hasBounds) {
        j.raw("{\"min\": ");
        // Min and max are read from corners 0 and 7 of the eight, so the loader's corner order
        // must put the extremes there.
        j.vec3(o.asset.boundingCorners[0]);
        j.raw(", \"max\": ");
        j.vec3(o.asset.boundingCorners[7]);
        j.raw("}");
    } else {
        j.raw("null");
    }
    j.raw(",\n");
    j.key(in, "bounding_corners");
    if (o.asset.hasBounds) j.list(8, [&](size_t i) { j.vec3(o.asset.boundingCorners[i]); });
    else j.raw("null");
    j.raw(",\n");
    j.key(in, "pivot");
    j.vec3(o.asset.pivot);
    j.raw(",\n");
    j.key(in, "mesh_matrix");
    // All 16 elements print in the storage order of m.
    j.floats(o.asset.meshMatrix.m, 16);
    j.raw(",\n");
    j.key(in, "mesh_matrix_inverse");
    j.floats(o.asset.meshMatrixInverse.m, 16);
    j.raw(",\n");
    j.key(in, "parent_id");
    j.integer(o.asset.parentId);
    j.raw(",\n");
    j.key(in, "parent_name");
    j.string(o.asset.parentName);
    j.raw(",\n");
    j.key(in, "position_track");
    track(j, o.asset.positionTrack);
    j.raw(",\n");
    j.key(in, "scale_track");
    track(j, o.asset.scaleTrack);
    j.raw(",\n");
    j.key(in, "rotation_track");
    rotationTrack(j, o.asset.rotationTrack);
    // The closing brace has no trailing comma; records adds the separators between entries.
    j.raw("\n    }");
}

void camera(Json& j, const Camera& c) {
    const std::string in = "      ";
    j.raw("    {\n");
    j.key(in, "name");
    j.string(c.name);
    j.raw(",\n");
    j.key(in, "position");
    j.vec3(c.position);
    j.raw(",\n");
    j.key(in, "target");
    j.vec3(c.target);
    j.raw(",\n");
    j.key(in, "roll");
    j.number(c.roll);
    j.raw(",\n");
    j.key(in, "lens");
    j.number(c.lens);
    j.raw(",\n");
    j.key(in, "z_scale");
    j.number(c.zScale);
    j.raw(",\n");
    j.key(in, "position_track");
    track(j, c.positionTrack);
    j.raw(",\n");
    j.key(in, "target_track");
    track(j, c.targetTrack);
    j.raw(",\n");
    j.key(in, "roll_track");
    track(j, c.rollTrack);
    j.raw(",\n");
    j.key(in, "fov_track");
    track(j, c.fovTrack);
    j.raw("\n    }");
}

void light(Json& j, const Light& l) {
    const std::string in = "      ";
    j.raw("    {\n");
    j.key(in, "name");
    j.string(l.name);
    j.raw(",\n");
    j.key(in, "position");
    j.vec3(l.position);
    j.raw(",\n");
    j.key(in, "colour");
    // Only the first three values of colour are written.
    j.floats(l.colour.data(), 3);
    j.raw(",\n");
    j.key(in, "position_track");
    track(j, l.positionTrack);
    j.raw("\n    }");
}

// A list of records, one per line block.
template <typename Record, typename Write>
void records(Json& j, const std::vector<Record>& list, Write write) {
    // An empty list stays on the key's line as [] instead of opening an empty block.
    if (list.empty()) {
        j.raw("[]");
        return;
    }
    j.raw("[\n");
    for (size_t i = 0; i < list.size(); ++i) {
        if (i) j.raw(",\n");
        write(j, list[i]);
    }
    // The closing bracket is indented two spaces to line up with the top-level keys.
    j.raw("\n  ]");
}

// Lines of text, one per line of the output.
void strings(Json& j, const std::vector<std::string>& list) {
    if (list.empty()) {
        j.raw("[]");
        return;
    }
    j.raw("[\n");
    for (size_t i = 0; i < list.size(); ++i) {
        // The first entry gets only the indent; each later entry gets a comma, a newline and the
        // indent.
        j.raw(i ? ",\n    " : "    ");
        j.string(list[i]);
    }
    j.raw("\n  ]");
}

}  // namespace

// Fields are written in a fixed order: warnings, then ambient and the keyframe range, then the
// three counts, then the record arrays. The output ends with a newline.
std::string sceneJson(const Scene& scene, const std::vector<std::string>& warnings) {
    Json j;
    const std::string in = "  ";
    j.raw("{\n");
    j.key(in, "warnings");
    strings(j, warnings);
    j.raw(",\n");
    j.key(in, "ambient");
    j.floats(scene.ambient.data(), 3);
    j.raw(",\n");
    j.key(in, "keyframe_start");
    j.integer(scene.keyframeStart);
    j.raw(",\n");
    j.key(in, "keyframe_end");
    j.integer(scene.keyframeEnd);
    j.raw(",\n");
    j.key(in, "object_count");
    // The counts are the vector sizes, so they always match the arrays written below them.
    j.integer(static_cast<long long>(scene.objects.size()));
    j.raw(",\n");
    j.key(in, "camera_count");
    j.integer(static_cast<long long>(scene.cameras.size()));
    j.raw(",\n");
    j.key(in, "light_count");
    j.integer(static_cast<long long>(scene.lights.size()));
    j.raw(",\n");
    j.key(in, "objects");
    records(j, scene.objects, object);
    j.raw(",\n");
    j.key(in, "cameras");
    records(j, scene.cameras, camera);
    j.raw(",\n");
    j.key(in, "lights");
    records(j, scene.lights, light);
    j.raw("\n}\n");
    return j.out;
}

// The whole result is one line, and the warnings key is left out entirely when there are none.
std::string errorJson(const std::string& message, const std::vector<std::string>& warnings) {
    Json j;
    j.raw("{\"error\": ");
    j.string(message);
    if (!warnings.empty()) {
        j.raw(", \"warnings\": ");
        strings(j, warnings);
    }
    j.raw("}\n");
    return j.out;
}
