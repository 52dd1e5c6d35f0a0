// Mesh generators of the model source: box, sphere, cylinder, torus and grid, each
// appending vertices, texture coordinates and faces (counter-clockwise seen from
// outside) to a mesh. Checking the parameters is the parser's job.
#pragma once
#include <cstdint>

#include "tools/model/model_source.h"

enum class GeneratorKind : uint8_t { Box, Sphere, Cylinder, Torus, Grid };

struct Generator {
    GeneratorKind kind = GeneratorKind::Box;
    Vec3 size{2, 2, 2};     // box: x, y, z; grid: the first two
    double radius = 1.0;    // sphere, cylinder; torus: centre of the tube
    double tube = 0.25;     // torus: radius of the tube
    double height = 2.0;    // cylinder
    int32_t segments = 16;  // around the axis (grid: along the first direction)
    int32_t rings = 8;      // sphere: from pole to pole
    int32_t sides = 12;     // torus: around the tube
    int32_t segmentsY = 1;  // grid: along the second direction
    bool caps = true;       // cylinder
    // The generator's own z axis (sphere poles, cylinder length, torus hole, grid
    // normal) becomes this axis of the mesh: 0 x, 1 y, 2 z; negative when flipped.
    int32_t axis = 2;
    bool flipAxis = false;
    // Round shapes: stretches along the shape's own across, second and up directions
    // before it is turned onto its axis, so that key shapes for morphing can share one
    // vertex layout (a sphere and an ellipsoid of the same segments and rings).
    Vec3 scale{1, 1, 1};
    Vec3 at;  // added to every position
};

// The generator with the defaults of its kind.
Generator defaultGenerator(GeneratorKind kind);

// How many vertices and faces the generator makes (64-bit: checked before anything
// is allocated).
void generatorCounts(const Generator& g, int64_t& vertices, int64_t& faces);

// Appends the generated shape to the mesh; its faces get faceFlags. The mesh must
// have room for the counts above within 16-bit indices.
void appendGenerated(const Generator& g, uint16_t faceFlags, SourceObject& mesh);
