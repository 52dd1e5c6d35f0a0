// Effects of the synthesizer's mix: a ping-pong echo, a room reverb and the final
// look-ahead limiter. They process blocks of samples the mixer hands them; routing
// and levels are synth_render's job.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/synth/synth_dsp.h"

// Echo bouncing between left and right, darker and thinner with every repeat.
struct PingPongDelay {
    std::vector<float> left, right;
    size_t pos = 0;
    double feedback = 0;
    OnePole dampL, dampR, lowCut;
};

void initDelay(PingPongDelay& d, int64_t delaySamples, double feedback);
// Adds level x the echo of in (stereo, n samples) into out.
void runDelay(PingPongDelay& d, const float* inL, const float* inR, int n, double level, float* outL, float* outR);

// Parallel damped combs into series all-passes per side, after a short pre-delay.
struct Reverb {
    struct Comb {
        std::vector<float> buf;
        size_t pos = 0;
        float store = 0;
    };
    struct Allpass {
        std::vector<float> buf;
        size_t pos = 0;
    };
    Comb combs[2][8];
    Allpass allpasses[2][4];
    std::vector<float> preDelay;
    size_t prePos = 0;
    float feedback = 0.84f, damp = 0.2f;
    OnePole lowCut;
};

void initReverb(Reverb& r, double size, double damp);
void runReverb(Reverb& r, const float* inL, const float* inR, int n, double level, float* outL, float* outR);

struct LimiterResult {
    double peakIn = 0;          // largest absolute input sample
    double maxReductionDb = 0;  // deepest gain reduction applied
};

// Limits interleaved stereo in place so no sample exceeds ceiling: the gain falls ahead
// of each peak (5 ms look-ahead, smoothed) and recovers over about 80 ms.
LimiterResult limitStereo(std::vector<float>& stereo, double ceiling);
