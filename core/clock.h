// Units of time shared by the engine and the tools: timeline frames at 60 per
// second, music milliseconds, and the spectrum the music clock delivers. Reading
// the clock is the frame function's job (app/); everything below gets frames.
#pragma once
#include <cstdint>

#include "core/rounding.h"

constexpr int32_t FrameRate = 60;          // timeline frames per second
constexpr int32_t SpectrumBandsCount = 512;
constexpr int32_t LiveLinkUnitMs = 40;     // live-link positions are in 40 ms units

// frame = nearest(ms x 60 / 1000); ms = nearest(frame x 1000 / 60).
inline int32_t msToFrame(int32_t ms) { return nearest(static_cast<double>(ms) * FrameRate / 1000.0); }
inline int32_t frameToMs(int32_t frame) { return nearest(static_cast<double>(frame) * 1000.0 / FrameRate); }
