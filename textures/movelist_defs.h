// Move lists: small software pictures fed back through a per-pixel displacement
// table and uploaded into a material's texture. This module owns the records, their
// creation and the table rebuild; the warp, painting and upload run in the timeline.
#pragma once
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

// Pixels are 32-bit values red + 256 green + 65536 blue + 2^24 alpha, which lie in
// memory as the bytes R, G, B, A that GL_RGBA / GL_UNSIGNED_BYTE uploads expect.
static_assert(std::endian::native == std::endian::little, "move-list pixels assume a little-endian processor");

// One move-table entry: where a destination pixel samples the previous picture, in
// 1/128 pixel. Rebuilt entries always lie in 0 .. (size - 2) x 128, so the sampled
// 2 x 2 neighbourhood stays inside the picture.
struct MoveEntry {
    int16_t row = 0;
    int16_t column = 0;
};

enum class PictureMode : int32_t { Solid = 0, Chroma = 1, Trans = 2, Add = 3 };

// Sides of a move list: the warp's 16-bit coordinates with 7 fraction bits reach 256
// pixels, and the table geometry needs at least 2.
constexpr uint32_t MoveListMinSize = 2;
constexpr uint32_t MoveListMaxSize = 256;

// Created by loadSprites; the timeline's MOVELIST commands rebuild the tables, paint,
// warp and upload it every frame.
struct MoveList {
    uint32_t width = 0, height = 0;     // pixels, MoveListMinSize .. MoveListMaxSize
    std::vector<uint32_t> frontImage;   // the current picture, row by row, row 0 uploaded first
    std::vector<uint32_t> backImage;    // written by the warp, then swapped with frontImage
    std::vector<MoveEntry> moveTable;   // active table, width x height entries
    std::vector<MoveEntry> nextMoveTable;  // table being rebuilt
    int32_t rebuildPosition = 0;        // entries of nextMoveTable rebuilt in this pass
    float rebuildRotation = 0.0f, rebuildScaling = 0.0f;  // latched when a pass starts
    bool rebuildMode = false;
    int32_t texture = 0;                // GL texture of the material; 0 none (nothing uploaded)
    std::vector<uint32_t> picture;      // painted by RENDER2PIC; empty when none
    int32_t pictureWidth = 0, pictureHeight = 0;
    int32_t pictureMode = 0;            // a PictureMode value
    std::string name;                   // upper case, at most 255 characters
};

// Filled by loadSprites in definition order, never shrunk.
extern std::vector<MoveList> MoveListTable;

// Sizes the list (each side limited to MoveListMinSize .. MoveListMaxSize, with a
// message naming the list when a side was outside), allocates its pictures and
// tables, and fills both pictures with (r, g, b, 255). No picture, mode SOLID.
void createMoveList(MoveList& list, int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b);

// Rebuilds the next `count` entries of nextMoveTable (a count of 0 or below does
// nothing). The first call of a pass latches rotation, scaling and mode; when the
// pass completes the two tables swap.
void rebuildMoveTable(MoveList& list, int32_t count, float rotation, float scaling, bool mode);

// The two full passes every new move list gets: afterwards moveTable holds
// (0.1, 0.5, false) and nextMoveTable (2.5, 0.1, true).
void initialMoveTables(MoveList& list);
