// Sprites and move lists as the definition file declares them: the records, their
// tables and loading stage 3 (the SPRITES and MOVELISTS sections). Drawing sprites
// and running move lists each frame is the timeline's job.
#pragma once
#include <GL/gl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/keytrack.h"
#include "render/vecmath.h"

// A textured rectangle in the 4:3 sprite frame (1.3333 wide, 1 high), with an
// optional deformation grid. Created by loadSprites; the timeline's sprite
// commands rewrite its fields and key 0 of its tracks every frame.
struct Sprite {
    float width = 0.0f, height = 0.0f;  // full size in sprite space
    KeyTrack positionTrack;             // key value (x, y, rotation in degrees) of the centre
    KeyTrack cornerColours[4];          // (r, g, b): 0 bottom left, 1 bottom right, 2 top right, 3 top left
    int32_t texture = 0;                // GL texture name of the material; 0 none
    int32_t textureEnv = GL_MODULATE;   // GL_MODULATE or GL_REPLACE
    // The grid: gridColumns x gridRows vertices row by row, row 0 at the top.
    // Cell data (offsets, velocities) sit at the index of the cell's top-left vertex.
    std::vector<float> gridColours;    // r, g, b, a per vertex
    std::vector<float> gridTexCoords;  // u, v per vertex
    std::vector<Vec3> gridOffsets;     // dx, dy, angle (radians) per vertex
    std::vector<Vec3> gridVelocities;  // vx, vy, vangle per vertex
    int32_t gridColumns = 0, gridRows = 0;  // 0 when the sprite has no grid
    bool flipX = false, flipY = false;
    bool exploded = false;  // set by the first explosion, never reset
    std::string name;       // upper case, at most 255 characters
};

// Filled by loadSprites in definition order, never shrunk.
extern std::vector<Sprite> SpriteList;

// Largest grid (columns x rows) a sprite definition may ask for.
constexpr int64_t MaxSpriteGridVertices = 1 << 20;
constexpr int32_t MaxDefinitionNameLength = 255;

// Appends a sprite with one white key per colour track, its centre in the middle of
// the 4:3 frame, no flips and, when columns and rows are both at least 1, a white
// grid at rest. A grid larger than MaxSpriteGridVertices is refused with a message
// (the sprite gets none).
Sprite& addSprite(const std::string& name, float width, float height, int32_t columns, int32_t rows);

// Loading stage 3: parses the SPRITES and MOVELISTS sections of the definition file
// in one pass and appends their records. Reads the material table, so it runs after
// the materials are loaded.
void loadSprites(const char* definitionFile);
