// The OpenGL state the 3D renderer draws from, as it knows it. The scene pass reads
// the timeline's share once at its start (blending, colour, texturing, depth writes,
// the texture mode); lighting and fog it sets itself; everything else is the player's
// fixed state, which each draw leaves as it found it. Object draws start from this
// record and put it back, so nothing is asked of OpenGL while drawing.
#pragma once
#include <array>

#include "render/gl_values.h"

struct GlState {
    bool blend = false;
    GlEnum blendSrc = GlValue::One;
    GlEnum blendDst = GlValue::Zero;
    std::array<float, 4> colour{1.0f, 1.0f, 1.0f, 1.0f};
    bool texture2d = true;
    bool depthMask = true;
    GlEnum textureEnv = GlValue::Modulate;  // unit 0's texture mode
    bool lighting = false;
    bool fog = false;
    std::array<float, 4> fogColour{0.0f, 0.0f, 0.0f, 0.0f};  // what fog draws with while it is on
    bool cullFace = true;
};

// The timeline's share of the state, read at the start of a scene pass; lighting and
// fog are off and culling on until the pass sets them.
GlState readTimelineGlState();

// Each changes OpenGL and the record together.
void setBlend(GlState& state, bool on);
void setBlendFunc(GlState& state, GlEnum src, GlEnum dst);
void setColour(GlState& state, const std::array<float, 4>& colour);
void setDepthMask(GlState& state, bool on);
void setLighting(GlState& state, bool on);
void setFog(GlState& state, bool on);
void setCullFace(GlState& state, bool on);
// Blending on or off, its factors and the colour as `to` has them.
void restoreBlendAndColour(GlState& state, const GlState& to);
