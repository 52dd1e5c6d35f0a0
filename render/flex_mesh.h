// Soft-body meshes: the loaded mesh of a FLEX object becomes a control mesh of mass
// points, and the object's own arrays hold a rounded mesh rebuilt from those points:
// every control edge a Hermite curve bulging along the normals, every control face
// re-triangulated between its three curves. Moving the points is the simulation's job.
#pragma once
#include <cstdint>

#include "render/scene.h"

enum class FlexStatus : uint8_t {
    Ready,
    Dummy,        // keyframer dummies have no mesh
    NoEdgeList,   // the object has no faces or no edge list
    OpenMesh,     // an edge without a face across it
    NotManifold,  // a face without exactly three neighbours
    Degenerate,   // a face whose curves do not meet at three corners
};

// A sentence for messages ("has open edges").
const char* flexStatusText(FlexStatus status);

// Odd number of points per curve: subdivisions held to MinFlexSubdivisions ..
// MaxFlexSubdivisions, an even count rounded up.
int32_t flexCurvePoints(int32_t subdivisions);

// Turns the object into a soft body from its mesh and its edge list (buildEdgeList
// first). Only closed meshes whose faces each have three neighbours qualify; for
// anything else the object is left as it was and the reason returned. A shadow
// caster needs buildEdgeList again afterwards, on the rounded mesh.
FlexStatus prepareFlex(Object& object, const FlexSettings& settings);

// Control face normals and smooth control point normals from the live points.
void computeControlNormals(Object& object);
// Rewrites the rounded mesh's positions, faces and face normals from the live points
// (after computeControlNormals). Allocates nothing.
void rebuildFlexMesh(Object& object);
// Vertex normals of the rounded mesh: sums of the unnormalised face normals.
void computeFlexNormals(Object& object);
// Bounding corners from the live points, widened by the radius.
void flexBoundingBox(Object& object);
