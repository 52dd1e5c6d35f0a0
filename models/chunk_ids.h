// The 3D Studio chunk file layout: chunk ids and the sizes of the fixed parts, named
// once for the loader and for anything that writes such files. Every chunk starts with
// a 6-byte header, uint16 id and uint32 length (little-endian, the length counting the
// header); its data and sub-chunks follow. What each chunk means to a scene is the
// loader's business (models/load3ds.h).
#pragma once
#include <cstddef>
#include <cstdint>

namespace chunk3ds {

constexpr size_t HeaderBytes = 6;  // uint16 id, uint32 length

// File and editor levels.
constexpr uint16_t Main = 0x4D4D;         // the first chunk of every file; holds everything else
constexpr uint16_t Version = 0x0002;      // uint32; written by exporters, not read
constexpr uint16_t Editor = 0x3D3D;       // scene data: ambient, named objects, and the keyframer after it
constexpr uint16_t MeshVersion = 0x3D3E;  // uint32; written by exporters, not read
constexpr uint16_t MasterScale = 0x0100;  // float32; written by exporters, not read
constexpr uint16_t Ambient = 0x2100;      // its first sub-chunk is a colour chunk
constexpr uint16_t Material = 0xAFFF;     // material block; not read

// Colour chunks: three float32 r, g, b. The byte forms are not read.
constexpr uint16_t ColourFloat = 0x0010;
constexpr uint16_t ColourBytes = 0x0011;
constexpr uint16_t LinearColourBytes = 0x0012;
constexpr uint16_t LinearColourFloat = 0x0013;
constexpr size_t ColourFloatBytes = 12;

// Named object: zero-terminated name, then sub-chunks with ids in ObjectPartFirst..Last.
constexpr uint16_t NamedObject = 0x4000;
constexpr uint16_t ObjectPartFirst = 0x4001;
constexpr uint16_t ObjectPartLast = 0x4FFF;

// Triangle mesh, with sub-chunks in MeshPartFirst..Last.
constexpr uint16_t TriMesh = 0x4100;
constexpr uint16_t MeshPartFirst = 0x4101;
constexpr uint16_t MeshPartLast = 0x41FF;
constexpr uint16_t Vertices = 0x4110;      // uint16 n, n x 3 float32 (x, y, z)
constexpr uint16_t Faces = 0x4120;         // uint16 n, n x (3 uint16 corners, uint16 flags), then sub-chunks
constexpr uint16_t FaceMaterial = 0x4130;  // sub-chunk of Faces: material name, uint16 n, n face numbers; not read
constexpr uint16_t SmoothGroups = 0x4150;  // sub-chunk of Faces: uint32 per face; not read
constexpr uint16_t TexCoords = 0x4140;     // uint16 n, n x 2 float32 (u, v)
constexpr uint16_t LocalAxes = 0x4160;     // 12 float32: X axis, Y axis, Z axis, origin
constexpr size_t VertexBytes = 12;
constexpr size_t FaceBytes = 8;
constexpr size_t TexCoordBytes = 8;
constexpr size_t LocalAxesBytes = 48;

constexpr uint16_t Light = 0x4600;   // 3 float32 position, then a colour chunk
constexpr uint16_t Camera = 0x4700;  // 8 float32: position, target, bank angle, lens
constexpr size_t LightBytes = 12;
constexpr size_t CameraBytes = 32;

// Keyframer.
constexpr uint16_t Keyframer = 0xB000;
constexpr uint16_t AmbientNode = 0xB001;  // not read
constexpr uint16_t ObjectNode = 0xB002;
constexpr uint16_t CameraNode = 0xB003;
constexpr uint16_t TargetNode = 0xB004;  // a camera's target; carries the camera's name
constexpr uint16_t LightNode = 0xB005;
constexpr uint16_t KeyframeRange = 0xB008;  // int32 first frame, int32 last frame
constexpr uint16_t KeyframeCurrent = 0xB009;  // int32; written by exporters, not read
constexpr uint16_t KeyframeHeader = 0xB00A;   // uint16 revision, name, uint32 length; not read

// Node sub-chunks.
constexpr uint16_t NodeHeader = 0xB010;    // zero-terminated name, uint16 flags, uint16 flags, uint16 parent
constexpr uint16_t InstanceName = 0xB011;  // zero-terminated name of a dummy node
constexpr uint16_t Pivot = 0xB013;         // 3 float32
constexpr uint16_t PositionTrack = 0xB020;
constexpr uint16_t RotationTrack = 0xB021;
constexpr uint16_t ScaleTrack = 0xB022;
constexpr uint16_t FovTrack = 0xB023;
constexpr uint16_t RollTrack = 0xB024;
constexpr uint16_t NodeId = 0xB030;  // uint16; written by exporters, not read

constexpr uint16_t NoParent = 0xFFFF;   // parent index of a node at the top
constexpr char DummyName[] = "$$$DUMMY";  // node name that creates a dummy object

// Track chunk: uint16 flags, 8 unread bytes, uint32 key count, then the keys. Each key:
// uint32 frame, uint16 spline flags, one float32 per set flag bit in bit order, then
// the value: 3 float32 (position, scale), 4 float32 (rotation: angle in radians, axis
// x, y, z, relative to the previous key) or 1 float32 (field of view, roll).
constexpr size_t TrackHeaderBytes = 14;
constexpr size_t KeyHeaderBytes = 6;
constexpr uint16_t KeyTension = 0x01;
constexpr uint16_t KeyContinuity = 0x02;
constexpr uint16_t KeyBias = 0x04;
constexpr uint16_t KeyEaseTo = 0x08;
constexpr uint16_t KeyEaseFrom = 0x10;
constexpr int KeySplineBits = 5;

}  // namespace chunk3ds
