// Sprite drawing and the SPRITE commands: the five drawing styles in the 4:3 sprite
// frame, the cell explosion and the grid warps. The sprite records and their
// loading belong to textures/sprite_defs.h; blending is left to the GL commands.
#pragma once
#include <cstdint>

#include "textures/sprite_defs.h"
#include "timeline/effect_call.h"

constexpr float SpriteFrameWidth = 1.3333f;  // the 4:3 frame is 1.3333 wide and 1 high

// Drawing styles; each saves the GL state it changes and restores it. depth false
// draws without depth test and depth writes. `time` evaluates the sprite's tracks.
void drawSpriteQuad(Sprite& sprite, int32_t time, bool depth);
// The grid (style 0 without one): one quad strip per row pair, or every cell on its
// own once the sprite has exploded.
void drawSpriteGrid(Sprite& sprite, int32_t time, bool depth);
// patterns x patterns mirrored copies filling the sprite's rectangle (patterns
// above MaxSpritePatterns draw that many).
void drawSpriteTiles(Sprite& sprite, int32_t time, bool depth, int32_t patterns, bool useGrid);
// Five triangle fans (an inscribed ellipse and the four corners) with 12 x patterns
// rim points and wobbling texture coordinates.
void drawSpriteFans(Sprite& sprite, int32_t time, bool depth, int32_t patterns, float speed, float scaling);

constexpr int32_t MaxSpritePatterns = 64;

// Pushes the grid cells away from (x, y) (fractions of the cell grid) on the first
// call, then moves them `steps` frames. Only for grids of at least 2 x 2.
void explodeSprite(Sprite& sprite, int32_t steps, float strength, float x, float y, float rotation, float gravityX,
                   float gravityY, float rotationDamping, float xyDamping);

// What the grid warps read from the display: the current colour's alpha, the window
// size and the size of a screen-grab texture.
struct GridWarpView {
    float alpha = 1.0f;
    int32_t windowWidth = 0, windowHeight = 0;
    int32_t grabWidth = 0, grabHeight = 0;
};

// Size of the texture that holds a screen grab: the maximum texture size in a
// window; in full-screen mode 256 x 128 doubled until they cover the window, then
// limited to the maximum texture size.
void grabTextureSize(int32_t windowWidth, int32_t windowHeight, bool windowed, int32_t maxTextureSize,
                     int32_t& grabWidth, int32_t& grabHeight);

// The view of the current GL state, the window and the launcher settings.
GridWarpView currentGridWarpView(int32_t windowWidth, int32_t windowHeight);

// Rewrites the grid's texture coordinates and colours: style 0 wave, 1 screen,
// 2 rescale, 3 twirl, 4 tunnel, 5 spiral (others, or a sprite without grid, do nothing).
void warpSpriteGrid(Sprite& sprite, int32_t time, int32_t style, float x, float y, float r, float g, float b, float a,
                    float speed, int32_t windowWidth, int32_t windowHeight);
// The same with the display facts passed in.
void warpSpriteGridWith(Sprite& sprite, int32_t time, int32_t style, float x, float y, float r, float g, float b,
                        float a, float speed, const GridWarpView& view);

// The SPRITE commands (every sprite whose name contains NAME).
void spriteRenderCommand(EffectCall& call);
void spriteAnimateCommand(EffectCall& call);
void spriteColor1Command(EffectCall& call);
void spriteColor2Command(EffectCall& call);
void spriteStateCommand(EffectCall& call);
void spriteExplodeCommand(EffectCall& call);
void spriteExtendedCommand(EffectCall& call);
void spriteMaterialCommand(EffectCall& call);
