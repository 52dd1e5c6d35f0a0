// Helpers shared by the synthesizer tests: parse and render song texts, measure signals.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tools/synth/synth_render.h"
#include "tools/synth/synth_song.h"

namespace synthtest {

// Parses text; a failure fails the calling test with the parser's message.
inline Song parse(const std::string& text) {
    Song song;
    std::string error;
    EXPECT_TRUE(parseSong(text, song, error)) << error;
    return song;
}

inline std::vector<float> render(const std::string& text, RenderStats* statsOut = nullptr) {
    const Song song = parse(text);
    std::vector<float> stereo;
    RenderStats stats;
    std::string error;
    EXPECT_TRUE(renderSong(song, stereo, stats, error)) << error;
    if (statsOut) *statsOut = stats;
    return stereo;
}

// Root mean square of both channels over frames [first, first + count).
inline double rms(const std::vector<float>& stereo, size_t first, size_t count) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = 2 * first; i < 2 * (first + count) && i < stereo.size(); ++i, ++n)
        sum += double(stereo[i]) * stereo[i];
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

inline double peak(const std::vector<float>& stereo) {
    double p = 0;
    for (float s : stereo) p = std::max(p, double(std::fabs(s)));
    return p;
}

}  // namespace synthtest
