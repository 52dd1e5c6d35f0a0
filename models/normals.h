// Face and vertex normals of a loaded mesh, and its bounding box.
// Vertex normals are area-weighted sums of the face normals; vertices that share a
// position exactly (split for texture seams) then share their sums, so seams do not
// show in the lighting.
#pragma once
#include <cstdint>
#include <span>

#include "render/scene.h"

// Face normals (unit; a face of zero area gets the diagonal normal) and the
// unnormalised sums per vertex. Every face index must lie below vertices.size().
void faceNormalPass(std::span<const Vec3> vertices, std::span<const int32_t> faces, std::span<Vec3> faceNormals,
                    std::span<Vec3> vertexNormals);

// Merges the sums of vertices at exactly equal positions and normalises them (zero
// sums get the diagonal normal). For each vertex i in order, every later vertex j at
// the same position adds its sum to i's, and the first such j takes i's new sum.
// Positions compare as floats: -0 equals +0, NaN equals nothing. Candidates come
// from a hash of the positions; the additions happen in the same order as in the
// reference below, so the results are identical bit for bit.
void sharedPositionNormals(std::span<const Vec3> vertices, std::span<Vec3> normals);
// The same by comparing every pair: quadratic, kept as the reference for tests and
// benchmarks.
void sharedPositionNormalsReference(std::span<const Vec3> vertices, std::span<Vec3> normals);

// Both passes over an object's arrays (sized by its counts).
void computeObjectNormals(Object& object);

// The axis-aligned box of the vertices as its eight corners; hasBounds false
// without vertices.
void computeObjectBounds(Object& object);
