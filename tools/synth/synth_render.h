// Makes the sound of a parsed Song: expands the arrangement into notes, plays them
// through voices, channel automation, echo and reverb, and limits the mix to full scale.
// The same Song always gives the same samples. Reading the text is synth_song's job,
// writing WAV and MP3 files synth_encode's.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/synth/synth_song.h"

struct PitchChange {
    int64_t offset = 0;  // samples after the note's start
    double pitch = 0;    // MIDI note to glide to
};

// One note as the voices play it.
struct NoteEvent {
    int64_t start = 0;    // first sample
    int64_t gateEnd = 0;  // sample at which the key is let go
    int instrument = 0;
    int channel = 0;
    float velocity = 0;
    double pitch = -1;                // MIDI note; < 0 on drums means the instrument's own pitch
    double slideFrom = -1;            // pitch the note glides in from; < 0 none
    std::vector<PitchChange> slides;  // legato slides to later notes
    uint32_t seed = 0;
};

// Expands the arrangement into notes sorted by start. Fails only on absurd sizes.
bool expandSong(const Song& song, std::vector<NoteEvent>& events, std::string& error);

struct RenderStats {
    double peakBeforeLimiter = 0;  // largest absolute sample of the mix before limiting
    double maxReductionDb = 0;     // deepest gain reduction of the limiter
    int maxVoices = 0;             // most voices sounding at once
    size_t notes = 0;
};

// Ceiling of the limiter: 2 dB under full scale. The MP3 encoder's filtering lifts
// peaks between and at the samples by up to a decibel, and the encoded file should
// stay at or under -1 dBTP, where lossy re-encoding downstream does not clip it.
// 203/256 (-2.02 dB) is exact in a float, so a limited sample never rounds above it.
constexpr double LimiterCeiling = 203.0 / 256.0;

// Renders the whole song as interleaved stereo floats, songSampleCount(song) frames,
// every sample within [-LimiterCeiling, LimiterCeiling].
bool renderSong(const Song& song, std::vector<float>& stereo, RenderStats& stats, std::string& error);
