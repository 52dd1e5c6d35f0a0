// The limits of the 3D half's records, shared by the loader, the renderer and the
// tools that write or check its files.
#pragma once
#include <cstddef>
#include <cstdint>

// Names are stored cut to this many bytes.
constexpr size_t MaxRecordName = 255;
// Lights beyond this many in a model file are ignored.
constexpr int32_t MaxSceneLights = 8;
// Vertex frames (VERTEXFX, MORPH) and fur snapshots share this many slots per object.
constexpr int32_t MaxVertexFrames = 50;
// Edge entries carry 16-bit face numbers; 0xFFFD..0xFFFF mark open edges.
constexpr uint16_t OpenEdgeMark = 0xFFFD;
constexpr int32_t MaxEdgeListFaces = 65533;
// Particles of one system: definition counts are held to 0..MaxSystemParticles, and
// every loop over particles is bounded by it.
constexpr int32_t MaxSystemParticles = 20000;
// Flex curve points per control edge: held to MinFlexSubdivisions..MaxFlexSubdivisions.
constexpr int32_t MinFlexSubdivisions = 3;
constexpr int32_t MaxFlexSubdivisions = 33;

// The diagonal unit normal given to degenerate faces and zero normal sums.
constexpr float DiagonalNormal = 0.57735f;
