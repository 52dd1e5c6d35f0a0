// Scene lights at a frame: pulsing colours, positions along their tracks and their
// window positions, for the lighting, the shadows, the particles and the flares.
#pragma once
#include <array>
#include <cstdint>

#include "render/frame_view.h"
#include "render/scene.h"

// A light's diffuse colour at a frame: base colour plus the pulse, each channel in 0..1, alpha 1.
std::array<float, 4> pulsedLightColour(const Light& light, int32_t frame);
// Fills the view's lights from the scene's, seen through its camera matrix.
void placeLights(const Scene& scene, FrameView& view);
