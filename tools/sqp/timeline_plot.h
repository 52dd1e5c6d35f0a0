// The whole timeline as an SVG picture: seconds (and bars, when their length is
// known) along the top, one row per layer in use with each track a bar from its
// first to its last frame, labelled with its effects and coloured by their kind,
// disabled tracks hatched, the markers as lines across, the music's loudness below.
// The live page (tools/live) shows the same picture and reads the geometry it
// needs from the root's and the bars' data attributes.
#pragma once
#include <string>
#include <vector>

#include "tools/sqp/plot_input.h"

// Where a track's bar was put: which lane of its layer's row.
struct PlotLane {
    size_t track = 0;  // index in script.tracks
    int lane = 0;      // 0 = top lane of the row
};

// The label of one track: its effects in order, each "TYPE COMMAND" and the text
// of its first text parameter (the thing it works on), repeats counted ("×3"); in
// UTF-8, the script's bytes read as Latin-1.
std::string trackLabel(const Track& track);

// The label cut to at most `maxChars` characters, ending in "…" when cut; empty
// when not even two characters and the ellipsis fit.
std::string fittedLabel(const std::string& label, int maxChars);

// Tracks of one layer placed in lanes so that no two bars of a lane overlap: each
// takes the first lane whose last bar ends before it starts (frames, inclusive).
std::vector<PlotLane> placeInLanes(const TimelineScript& script, int32_t layer);

std::string timelinePlotSvg(const PlotInput& input);
