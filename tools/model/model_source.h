// The model source as read from its text: meshes, dummies, cameras, lights and their
// keys, in the units the text uses (angles in degrees). Reading the text is
// model_parse.cpp's job, turning it into chunks model_write.cpp's.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "render/vecmath.h"

// Spline flag bits of a key, in the order their values follow the frame.
enum SplineBit : uint16_t {
    SplineTension = 1 << 0,
    SplineContinuity = 1 << 1,
    SplineBias = 1 << 2,
    SplineEaseTo = 1 << 3,
    SplineEaseFrom = 1 << 4,
};
constexpr int SplineValueCount = 5;

struct SourceKey {
    int32_t frame = 0;
    uint16_t splineFlags = 0;
    std::array<float, SplineValueCount> spline{};  // used where the flag is set
    // position, target, scale: x y z; fov, roll: degrees in [0]; rotation: the
    // absolute orientation as angle in degrees [0] about the unit axis [1..3].
    std::array<double, 4> value{};
    int line = 0;
};

struct SourceTrack {
    std::vector<SourceKey> keys;
};

// A mesh or a keyframer dummy (no geometry).
struct SourceObject {
    std::string name;
    int line = 0;  // where the block opens
    bool isDummy = false;
    std::vector<Vec3> vertices;
    std::vector<float> texCoords;  // u, v per vertex ((0, 0) where none was given), as loaded
    bool hasTexCoords = false;     // a generator or a v line with U V: the mesh writes them
    std::vector<uint16_t> faces;   // a, b, c per face
    std::vector<uint16_t> faceFlags;
    std::vector<int> faceLines;  // the line of each face, for index errors found at the end
    uint16_t defaultFaceFlags = 7;
    std::array<Vec3, 3> axes{Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
    Vec3 origin;
    Vec3 pivot;
    std::string parent;  // empty: none
    int parentLine = 0;
    SourceTrack positionKeys, rotationKeys, scaleKeys;
};

struct SourceCamera {
    std::string name;
    int line = 0;
    Vec3 position, target;
    bool hasPosition = false, hasTarget = false;
    float roll = 0.0f;   // degrees
    float lens = 50.0f;  // millimetres
    SourceTrack positionKeys, targetKeys, fovKeys, rollKeys;
};

struct SourceLight {
    std::string name;
    int line = 0;
    Vec3 position;
    bool hasPosition = false;
    std::array<float, 3> colour{1, 1, 1};
    SourceTrack positionKeys;
};

enum class SourceKind : uint8_t { Object, Camera, Light };

// One named thing in the order of the text (the editor order of the file).
struct SourceEntry {
    SourceKind kind;
    size_t index;  // into objects, cameras or lights
};

struct ModelSource {
    std::array<float, 3> ambient{};
    int32_t firstFrame = 0;
    int32_t lastFrame = 0;
    bool hasFrames = false;  // false: 0 to the last key's frame
    std::vector<SourceObject> objects;
    std::vector<SourceCamera> cameras;
    std::vector<SourceLight> lights;
    std::vector<SourceEntry> order;
};
