// Echo, reverb and limiter of the synthesizer's mix.
#include "tools/synth/synth_effects.h"

#include <algorithm>
#include <cmath>
#include <deque>

void initDelay(PingPongDelay& d, int64_t delaySamples, double feedback) {
    const size_t n = size_t(std::max<int64_t>(1, delaySamples));
    d.left.assign(n, 0.0f);
    d.right.assign(n, 0.0f);
    d.pos = 0;
    d.feedback = feedback;
    d.dampL.setCutoff(3500);
    d.dampR.setCutoff(3500);
    d.lowCut.setCutoff(200);
}

void runDelay(PingPongDelay& d, const float* inL, const float* inR, int n, double level, float* outL, float* outR) {
    for (int i = 0; i < n; ++i) {
        // Echoes of the bass only muddy the mix: the input loses its lows.
        const double mono = 0.5 * (double(inL[i]) + double(inR[i]));
        const double in = mono - d.lowCut.low(mono);
        const double l = d.left[d.pos], r = d.right[d.pos];
        d.left[d.pos] = float(in + d.feedback * d.dampR.low(r));
        d.right[d.pos] = float(d.feedback * d.dampL.low(l));
        if (++d.pos == d.left.size()) d.pos = 0;
        outL[i] += float(level * l);
        outR[i] += float(level * r);
    }
}

namespace {

// Comb and all-pass lengths in samples at 44.1 kHz; the right side is 23 samples longer
// so the two sides decorrelate.
constexpr int CombLength[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int AllpassLength[4] = {556, 441, 341, 225};
constexpr int StereoSpread = 23;
constexpr float InputGain = 0.015f;
constexpr float WetGain = 3.0f;

}  // namespace

void initReverb(Reverb& r, double size, double damp) {
    for (int side = 0; side < 2; ++side) {
        for (int c = 0; c < 8; ++c) {
            r.combs[side][c].buf.assign(size_t(CombLength[c] + side * StereoSpread), 0.0f);
            r.combs[side][c].pos = 0;
            r.combs[side][c].store = 0;
        }
        for (int a = 0; a < 4; ++a) {
            r.allpasses[side][a].buf.assign(size_t(AllpassLength[a] + side * StereoSpread), 0.0f);
            r.allpasses[side][a].pos = 0;
        }
    }
    r.preDelay.assign(size_t(0.02 * SynthSampleRate), 0.0f);
    r.prePos = 0;
    r.feedback = float(0.7 + 0.28 * size);
    r.damp = float(0.4 * damp);
    r.lowCut.setCutoff(180);
}

void runReverb(Reverb& r, const float* inL, const float* inR, int n, double level, float* outL, float* outR) {
    const float fb = r.feedback, damp = r.damp, keep = 1.0f - r.damp;
    for (int i = 0; i < n; ++i) {
        const double mono = 0.5 * (double(inL[i]) + double(inR[i]));
        const float x0 = float(mono - r.lowCut.low(mono));
        const float x = r.preDelay[r.prePos] * InputGain;
        r.preDelay[r.prePos] = x0;
        if (++r.prePos == r.preDelay.size()) r.prePos = 0;
        float out[2];
        for (int side = 0; side < 2; ++side) {
            float acc = 0;
            for (auto& c : r.combs[side]) {
                const float y = c.buf[c.pos];
                c.store = y * keep + c.store * damp;
                c.buf[c.pos] = x + c.store * fb;
                if (++c.pos == c.buf.size()) c.pos = 0;
                acc += y;
            }
            for (auto& a : r.allpasses[side]) {
                const float b = a.buf[a.pos];
                a.buf[a.pos] = acc + b * 0.5f;
                if (++a.pos == a.buf.size()) a.pos = 0;
                acc = b - acc;
            }
            out[side] = acc;
        }
        outL[i] += float(level * WetGain * out[0]);
        outR[i] += float(level * WetGain * out[1]);
    }
}

LimiterResult limitStereo(std::vector<float>& stereo, double ceiling) {
    LimiterResult result;
    const size_t frames = stereo.size() / 2;
    if (frames == 0) return result;
    constexpr size_t Ahead = size_t(0.005 * SynthSampleRate);
    const double recover = 1.0 - std::exp(-1.0 / (0.08 * SynthSampleRate));

    // Gain each frame needs on its own, then the smallest over the window just seen,
    // then the slow recovery; frames past the end need no reduction.
    auto need = [&](size_t i) -> float {
        if (i >= frames) return 1.0f;
        const double peak = std::max(std::fabs(stereo[2 * i]), std::fabs(stereo[2 * i + 1]));
        return peak > ceiling ? float(ceiling / peak) : 1.0f;
    };
    const size_t total = frames + Ahead;
    std::vector<float> hold(total);
    std::deque<std::pair<size_t, float>> window;  // increasing needs, front = smallest gain
    double h = 1.0;
    for (size_t i = 0; i < total; ++i) {
        const float n = need(i);
        while (!window.empty() && window.back().second >= n) window.pop_back();
        window.push_back({i, n});
        if (window.front().first + Ahead <= i) window.pop_front();
        h = std::min(double(window.front().second), h + (1.0 - h) * recover);
        hold[i] = float(h);
    }
    for (float s : stereo) result.peakIn = std::max(result.peakIn, double(std::fabs(s)));
    // The gain for frame m is the mean of hold over [m, m + Ahead): every value in
    // that range already covers frame m's peak, so the mean does too.
    double sum = 0;
    for (size_t i = 0; i < Ahead; ++i) sum += hold[i];
    double lowest = 1.0;
    const float limit = float(ceiling);
    for (size_t m = 0; m < frames; ++m) {
        const double g = sum / double(Ahead);
        lowest = std::min(lowest, g);
        stereo[2 * m] = std::clamp(float(stereo[2 * m] * g), -limit, limit);
        stereo[2 * m + 1] = std::clamp(float(stereo[2 * m + 1] * g), -limit, limit);
        sum += double(hold[m + Ahead]) - double(hold[m]);
    }
    result.maxReductionDb = -20.0 * std::log10(std::max(lowest, 1e-9));
    return result;
}
