// Watches the flares' fading while a stretch catches up. Frames run without
// rasterising read made-up depths, so the fading they step is wrong; it is right again
// once every light has faded all the way in or out on real reads (26 unobstructed
// steps reach full from anywhere, 101 obstructed ones reach nothing). A stretch whose
// own frames step a light that has not got there must catch up again, drawing more.
#pragma once
#include <cstddef>
#include <cstdint>

enum class FlareFrame : uint8_t { Off, Unseen, Drawn, Output };

// What the frames from now on are; Off (the default) watches nothing.
void flareWatchSetFrame(FlareFrame kind);
// One step of a light's fading in a scene.
void flareWatchStep(uint32_t scene, size_t light, bool unobstructed);
// Whether an output frame stepped a light whose fading was still wrong.
bool flareWatchFailed();
// Forgets everything watched.
void flareWatchReset();

// Real steps that settle a light whatever its fading was before.
constexpr int32_t FlareSettleIn = 26, FlareSettleOut = 101;
