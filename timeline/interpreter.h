// The frame interpreter: walks the layers of the timeline at a frame and runs the
// effects of the active tracks through the command table. The commands themselves
// (GL state, sprites, pictures, scenes) live in their own files.
#pragma once
#include <cstdint>
#include "timeline/effect_call.h"
#include "timeline/script.h"

// Runs the timeline for frame.currentFrame over layers firstLayer..lastLayer: a frame's
// main pass walks FirstMainLayer..LastMainLayer, a GRAB its own range (see the walk).
void runTimeline(TimelineScript& timeline, const FrameInputs& frame, bool mainPass, int32_t firstLayer,
                 int32_t lastLayer);

// Track-local time: nearest((frame - start) x speed) + offset, 0 when negative.
int32_t trackLocalTime(const Track& track, int32_t frame);
