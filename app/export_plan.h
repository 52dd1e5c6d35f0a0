// An export split into stretches that any batch engine can run: where each stretch
// starts and ends, which earlier frames its catching up draws, and the exact command.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/export.h"
#include "app/options.h"
#include "core/carry_log.h"

struct PlannedStretch {
    int32_t first = 0, last = 0;          // frames rendered, inclusive
    std::vector<FrameRange> drawBefore;   // frames before `first` drawn while catching up
    std::string output;                   // the stretch's video
    std::vector<std::string> command;     // argv of the render, run in the plan's folder
};

// `count` stretches of frames first..last-1, as even as whole frames allow.
std::vector<std::pair<int32_t, int32_t>> splitFrames(int32_t first, int32_t last, int32_t count);

// Moves the inner boundaries of `pieces` (at most `slack` of a stretch's length either
// way) to the frames whose catching up draws least; ties go to the even split.
std::vector<std::pair<int32_t, int32_t>> cheapBoundaries(const CarryLog& log,
                                                         const std::vector<std::pair<int32_t, int32_t>>& pieces,
                                                         double slack);

// The command line of stretch `index`: the plan's own arguments without --export-plan,
// --from and --to, then the stretch's export, times and frames to draw.
std::vector<std::string> stretchCommand(const std::string& program, const std::vector<std::string>& arguments,
                                        const std::string& output, int32_t first, int32_t last,
                                        const std::vector<FrameRange>& drawBefore);

// The plan as JSON text.
std::string exportPlanJson(const std::vector<PlannedStretch>& stretches, const std::string& folder, int width,
                           int height, int32_t first, int32_t last);

// Loads, scans the stretch once and prints the plan on standard output.
int runExportPlan(const PlayerOptions& options, const ExportRequest& request);
