// Sound building blocks of the synthesizer: seeded noise, band-limited oscillators,
// envelopes and a resonant state-variable filter. Small and inline because voices
// call them for every sample; what to play and when is synth_render's job.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tools/synth/synth_song.h"

constexpr double SynthPi = 3.14159265358979323846;

inline double midiToHz(double midi) { return 440.0 * std::exp2((midi - 69.0) / 12.0); }

// xorshift32: the only source of randomness, seeded per note, so renders repeat exactly.
struct Rng {
    uint32_t state = 0x9e3779b9u;
    Rng() = default;
    explicit Rng(uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Uniform in [-1, 1).
    float bipolar() { return float(int32_t(next())) * (1.0f / 2147483648.0f); }
    // Uniform in [0, 1).
    double unit() { return double(next() >> 8) * (1.0 / 16777216.0); }
};

// Mixes two numbers into a well-spread seed.
inline uint32_t mixSeed(uint32_t a, uint32_t b) {
    uint32_t h = a * 0x85ebca6bu ^ (b + 0x9e3779b9u + (a << 6) + (a >> 2));
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// Correction that removes the step of a discontinuity from a naive waveform
// (polynomial band-limited step); t is the phase in [0,1), dt the phase step.
inline double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// One period of a wave at phase p in [0,1); dt is the phase step per sample.
inline double oscillator(Wave wave, double p, double dt, double width) {
    switch (wave) {
        case Wave::Saw:
            return 2.0 * p - 1.0 - polyBlep(p, dt);
        case Wave::Square:
            width = 0.5;
            [[fallthrough]];
        case Wave::Pulse: {
            double q = p + 1.0 - width;
            if (q >= 1.0) q -= 1.0;
            return (p < width ? 1.0 : -1.0) + polyBlep(p, dt) - polyBlep(q, dt) - (2.0 * width - 1.0);
        }
        case Wave::Triangle:
            return 4.0 * std::fabs(p - 0.5) - 1.0;
        case Wave::Sine:
            return std::sin(2.0 * SynthPi * p);
        case Wave::Noise:
            return 0.0;  // the voice draws noise from its own generator
    }
    return 0.0;
}

// Per-sample factor that lowers a level by 60 dB in `seconds`.
inline double fallCoefficient(double seconds) {
    return std::exp(-6.907755278982137 / (std::max(seconds, 1e-4) * SynthSampleRate));
}

// Attack-decay-sustain-release: linear attack, exponential decay and release
// (decay and release are the times to fall by 60 dB).
struct Envelope {
    enum class Stage : uint8_t { Attack, Decay, Release, Done };
    Stage stage = Stage::Attack;
    double level = 0, attackStep = 1, decayCoef = 0, sustain = 0, releaseCoef = 0;

    void start(double attack, double decay, double sustainLevel, double release) {
        stage = Stage::Attack;
        level = 0;
        attackStep = attack > 0 ? 1.0 / (attack * SynthSampleRate) : 1.0;
        decayCoef = fallCoefficient(decay);
        sustain = sustainLevel;
        releaseCoef = fallCoefficient(release);
    }
    void release() {
        if (stage != Stage::Done) stage = Stage::Release;
    }
    double next() {
        switch (stage) {
            case Stage::Attack:
                level += attackStep;
                if (level >= 1.0) {
                    level = 1.0;
                    stage = Stage::Decay;
                }
                break;
            case Stage::Decay:
                level = sustain + (level - sustain) * decayCoef;
                break;
            case Stage::Release:
                level *= releaseCoef;
                if (level < 1e-4) {
                    level = 0;
                    stage = Stage::Done;
                }
                break;
            case Stage::Done:
                break;
        }
        return level;
    }
};

// Coefficients of a trapezoidal state-variable filter (stable under fast modulation).
struct SvfCoefs {
    double a1 = 1, a2 = 0, a3 = 0, k = 2;
};

// resonance 0..1; 1 is at the edge of self-oscillation.
inline SvfCoefs svfCoefs(double cutoff, double resonance) {
    const double fc = std::clamp(cutoff, 10.0, 0.45 * SynthSampleRate);
    const double g = std::tan(SynthPi * fc / SynthSampleRate);
    SvfCoefs c;
    c.k = 2.0 - 1.96 * std::clamp(resonance, 0.0, 1.0);
    c.a1 = 1.0 / (1.0 + g * (g + c.k));
    c.a2 = g * c.a1;
    c.a3 = g * c.a2;
    return c;
}

struct Svf {
    double ic1 = 0, ic2 = 0;
    double low = 0, band = 0, high = 0;
    void run(const SvfCoefs& c, double x) {
        const double v3 = x - ic2;
        const double v1 = c.a1 * ic1 + c.a2 * v3;
        const double v2 = ic2 + c.a2 * ic1 + c.a3 * v3;
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        low = v2;
        band = v1;
        high = x - c.k * v1 - v2;
    }
    void reset() { ic1 = ic2 = low = band = high = 0; }
};

// One-pole low-pass for damping in feedback loops; coefficient from a cutoff in Hz.
struct OnePole {
    double z = 0, a = 0;
    void setCutoff(double hz) { a = std::exp(-2.0 * SynthPi * hz / SynthSampleRate); }
    double low(double x) { return z = x + a * (z - x); }
};
