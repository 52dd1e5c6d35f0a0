// Catching up before a stretch: the frames before it run as in a run from the start,
// so that everything they leave (move lists, particles, soft bodies, fur rings, the
// random generators, screen copies, flare fades) is where that run has it. They run
// without rasterising except the few whose pictures the stretch still uses, which
// the carry log finds.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/carry_log.h"

struct ReplayReport {
    int32_t frames = 0;       // frames run before the stretch
    int32_t drawn = 0;        // of them drawn for real
    double seconds = 0;       // wall time of the catching up
    bool rasterOff = true;    // false: the driver cannot skip rasterising, every frame was drawn
};

// Runs frames 0..first-1 unseen, drawing for real those in `drawn` (all of them when
// the driver cannot turn rasterising off). Nothing is shown or written.
ReplayReport replayBefore(int32_t first, const std::vector<FrameRange>& drawn);

// Runs frames 0..last unseen without rasterising, recording what each carries.
CarryLog scanCarry(int32_t last);

// The scan done by a copy of this program with the same arguments (its state is
// thrown away with it). False with a message in `error` when it failed.
bool scanCarryInChild(const std::vector<std::string>& arguments, CarryLog& log, std::string& error);

// How many of a scene's flare frames before a stretch are drawn for its fading to
// settle (0: all of them, after a stretch found that too few).
int32_t flareSettleFrames();
// Runs this program again with the same arguments, catching up with every flare frame
// drawn; returns only if that cannot be started.
void restartWithFullFlares(const std::vector<std::string>& arguments);

// Set in the copy that scans: the file its log goes to; empty otherwise.
std::string carryScanRequest();
