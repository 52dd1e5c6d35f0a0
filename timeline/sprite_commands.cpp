// The SPRITE commands: drawing, and the changes they make to sprite records.
#include "core/clock.h"
#include "textures/material.h"
#include "timeline/sprite_effects.h"

namespace {
// Calls fn for every sprite whose name contains `name` (an empty name selects none).
template <typename Fn>
void forEachSprite(const std::string& name, Fn fn) {
    // An empty NAME returns here because every string contains the empty string (find returns 0),
    // so without this check it would select every sprite.
    if (name.empty()) return;
    // Matching is a substring test, so NAME "ship" selects both "ship1" and "bigship", each in
    // list order.
    for (Sprite& s : SpriteList)
        if (s.name.find(name) != std::string::npos) fn(s);
}

// Rewrites the value of key 0 (a track without keys has nothing to rewrite).
void setKey0(KeyTrack& track, float x, float y, float z) {
    if (track.count >= 1) track.keys[0].value = {x, y, z};
}
}  // namespace

void spriteRenderCommand(EffectCall& call) {
    // All parameters are read once before the loop, so every matched sprite gets the same values.
    const bool depth = call.flag("DEPTH");
    const int32_t style = call.integer("STYLE"), patterns = call.integer("PATTERNS");
    const float speed = call.number("SPEED"), scaling = call.number("SCALING");
    const int32_t t = call.localTime;
    forEachSprite(call.text("NAME"), [&](Sprite& s) {
        // Style 1 falls back to a plain quad for a sprite without a usable grid; 2 and 3 tile
        // quads or grids; 4 draws fans; any other style draws nothing and the command still
        // returns normally.
        switch (style) {
            case 0: drawSpriteQuad(s, t, depth); break;
            case 1: drawSpriteGrid(s, t, depth); break;
            case 2: drawSpriteTiles(s, t, depth, patterns, false); break;
            case 3: drawSpriteTiles(s, t, depth, patterns, true); break;
            case 4: drawSpriteFans(s, t, depth, patterns, speed, scaling); break;
            default: break;
        }
    });
}

void spriteAnimateCommand(EffectCall& call) {
    // DX and DY replace the sprite's size outright. X is scaled by SpriteFrameWidth, so X=1 lands
    // on the right edge at 1.3333. ROT is in turns, so 0.25 stores 90 degrees, which the draw
    // passes to glRotatef.
    const float x = call.number("X"), y = call.number("Y"), dx = call.number("DX"), dy = call.number("DY");
    const float rot = call.number("ROT");
    forEachSprite(call.text("NAME"), [&](Sprite& s) {
        // The size changes even when the position track has no key 0 to rewrite.
        s.width = dx;
        s.height = dy;
        setKey0(s.positionTrack, x * SpriteFrameWidth, y, rot * 360.0f);
    });
}

void spriteColor1Command(EffectCall& call) {
    const float r1 = call.number("R1"), g1 = call.number("G1"), b1 = call.number("B1");
    const float r2 = call.number("R2"), g2 = call.number("G2"), b2 = call.number("B2");
    forEachSprite(call.text("NAME"), [&](Sprite& s) {
        // By emitQuad's corner order, COLOR1 sets the bottom-left and bottom-right corners and
        // COLOR2 the top-right and top-left ones; fans use corner 0 at their centres and corners 1
        // to 3 on the rim.
        setKey0(s.cornerColours[0], r1, g1, b1);
        setKey0(s.cornerColours[1], r2, g2, b2);
    });
}

void spriteColor2Command(EffectCall& call) {
    const float r3 = call.number("R3"), g3 = call.number("G3"), b3 = call.number("B3");
    const float r4 = call.number("R4"), g4 = call.number("G4"), b4 = call.number("B4");
    forEachSprite(call.text("NAME"), [&](Sprite& s) {
        setKey0(s.cornerColours[2], r3, g3, b3);
        setKey0(s.cornerColours[3], r4, g4, b4);
    });
}

void spriteStateCommand(EffectCall& call) {
    const bool flipX = call.flag("FLIPX"), flipY = call.flag("FLIPY");
    forEachSprite(call.text("NAME"), [&](Sprite& s) {
        // Both flips are replaced on every call; they are not toggled.
        s.flipX = flipX;
        s.flipY = flipY;
    });
}

void spriteExplodeCommand(EffectCall& call) {
    // Steps count the frames since the previous call. If time stood still or went back, nothing
    // happens, so seeding waits until time moves forward.
    const int32_t steps = call.localTime - call.previousLocalTime;
    if (steps <= 0) return;
    const float strength = call.number("STRENGTH"), x = call.number("X"), y = call.number("Y");
    const float rot = call.number("ROT"), gx = call.number("GX"), gy = call.number("GY");
    const float xyDamp = call.number("XYDAMP"), rotDamp = call.number("ROTDAMP");
    forEachSprite(call.text("NAME"),
                  [&](Sprite& s) { explodeSprite(s, steps, strength, x, y, rot, gx, gy, rotDamp, xyDamp); });
}

void spriteExtendedCommand(EffectCall& call) {
    const int32_t style = call.integer("STYLE");
    const float x = call.number("X"), y = call.number("Y"), r = call.number("R"), g = call.number("G");
    const float b = call.number("B"), a = call.number("A"), speed = call.number("SPEED");
    forEachSprite(call.text("NAME"),
                  [&](Sprite& s) { warpSpriteGrid(s, call.localTime, style, x, y, r, g, b, a, speed, call.windowWidth,
                                                 call.windowHeight); });
}

void spriteMaterialCommand(EffectCall& call) {
    // Looked up once; a negative result (no such material) leaves each sprite's texture as it is.
    const int32_t material = findMaterial(call.text("MATERIALN"));
    const std::string env = call.text("ENV");
    forEachSprite(call.text("NAME"), [&](Sprite& s) {
        if (material >= 0) s.texture = MaterialList[size_t(material)].texture;
        // The match is exact and case-sensitive; any other ENV leaves textureEnv unchanged.
        if (env == "MODULATE") s.textureEnv = GL_MODULATE;
        else if (env == "REPLACE") s.textureEnv = GL_REPLACE;
    });
}
