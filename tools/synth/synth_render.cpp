// The mixer: starts voices on time, sums them into channels with pan, sends and
// sidechain ducking, applies channel and master automation, echo and reverb, and
// limits the result.
#include "tools/synth/synth_render.h"

#include <algorithm>
#include <array>
#include <cmath>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "tools/synth/synth_effects.h"
#include "tools/synth/synth_voice.h"

namespace {

// Renders a song block by block, 256 samples at a time. Each block starts the notes due in it and
// renders every live voice. Each voice is ducked by the shared sidechain envelope, then panned and
// scaled into its channel's dry, echo and reverb pairs. Each channel is shaped by its own
// automation and summed into the master. The master sends feed the delay and reverb, then master
// automation and song gain follow. After the last block the whole buffer gets a DC high-pass and
// the limiter. Voices reach their note and instrument through v.event and v.inst, so events and
// song must stay unchanged during the render.
constexpr int Block = 256;
// A note that arrives while this many voices sound is dropped for good, not started later when
// voices free up.
constexpr size_t MaxVoices = 192;  // extra notes beyond this are skipped
// Cutoffs at or above this count as fully open, so shapeBuffers skips the low-pass and the default
// of 20000 leaves the signal untouched.
constexpr double FilterOpen = 19999;

using BlockBuf = std::array<float, Block>;

// Dry signal and the two effect sends of one channel, left and right.
struct ChannelBus {
    BlockBuf buf[6];  // dry L R, echo L R, reverb L R
    // One low-pass per buffer, since each buffer carries its own signal and needs its own state.
    Svf filter[6];
    // Whether the filters ran in the previous block; a switch from off to on resets their state
    // first.
    bool filtering = false;
    void clear(int n) {
        for (auto& b : buf) std::fill(b.begin(), b.begin() + n, 0.0f);
    }
};

// Value of an automated parameter at a song position; def before any automation.
double automationValue(const Song& song, int channel, AutoParam param, double sample, double def) {
    // Walks the automations in their stored order. A ramp already passed leaves its end value and
    // the search goes on, while the first ramp not yet reached stops it, so later ramps of one
    // channel and parameter are taken to start later.
    double v = def;
    for (const Automation& a : song.automations) {
        if (a.channel != channel || a.param != param) continue;
        const double a0 = double(barStartSample(song, a.firstBar));
        const double a1 = double(barStartSample(song, a.lastBar + 1));
        if (sample < a0) break;
        if (sample >= a1) {
            v = a.to;
            continue;
        }
        const double u = (sample - a0) / (a1 - a0);
        // Gains move linearly, cutoffs evenly in octaves.
        v = param == AutoParam::Volume ? a.from + (a.to - a.from) * u : a.from * std::pow(a.to / a.from, u);
        break;
    }
    return v;
}

bool hasAutomation(const Song& song, int channel, AutoParam param) {
    return std::any_of(song.automations.begin(), song.automations.end(),
                       [&](const Automation& a) { return a.channel == channel && a.param == param; });
}

// Applies gain (ramped from g0 to g1 over the block) and an optional low-pass to
// `count` buffers of n samples.
void shapeBuffers(const Song& song, int channel, int64_t from, int n, BlockBuf* bufs, Svf* filters, int count,
                  bool& filtering) {
    if (hasAutomation(song, channel, AutoParam::Filter)) {
        // The cutoff is read once per block, at its middle, and held for all n samples; the 20000
        // default before any ramp keeps the filter open.
        const double cutoff = automationValue(song, channel, AutoParam::Filter, double(from) + n / 2.0, 20000);
        if (cutoff < FilterOpen) {
            if (!filtering) {
                // Reset only on the switch from open to filtering, so state left from an earlier
                // filtered stretch does not leak in.
                for (int b = 0; b < count; ++b) filters[b].reset();
            }
            filtering = true;
            const SvfCoefs c = svfCoefs(cutoff, 0.25);
            for (int b = 0; b < count; ++b) {
                for (int i = 0; i < n; ++i) {
                    filters[b].run(c, bufs[b][size_t(i)]);
                    // Each filter runs in place, keeping only its low-pass output.
                    bufs[b][size_t(i)] = float(filters[b].low);
                }
            }
        } else {
            filtering = false;
        }
    }
    if (hasAutomation(song, channel, AutoParam::Volume)) {
        const double g0 = automationValue(song, channel, AutoParam::Volume, double(from), 1.0);
        const double g1 = automationValue(song, channel, AutoParam::Volume, double(from + n), 1.0);
        for (int b = 0; b < count; ++b) {
            // Gain moves from g0 at sample 0 towards g1, which the next block starts on, so block
            // edges do not step; n = 256, g0 = 1, g1 = 0.5 gives 0.75 at i = 128.
            for (int i = 0; i < n; ++i) bufs[b][size_t(i)] *= float(g0 + (g1 - g0) * i / n);
        }
    }
}

// Sidechain envelope: 0 at rest, 1 right after a trigger's 3 ms attack, back to 0
// along a smooth curve over the trigger's length.
struct Sidechain {
    std::vector<std::pair<int64_t, double>> triggers;  // start sample, length in samples
    // Index of the first trigger not yet reached. It only moves forward, so triggers must be in
    // start order and blocks asked for in order.
    size_t next = 0;
    // -1 until the first trigger, which keeps the envelope at 0.
    int64_t lastStart = -1;
    double lastLength = 1;

    void fill(int64_t from, int n, float* env) {
        // 0.003 s at 44100 Hz is 132.3 samples.
        constexpr double Attack = 0.003 * SynthSampleRate;
        for (int i = 0; i < n; ++i) {
            const int64_t s = from + i;
            // A newer trigger replaces the running one, restarting the envelope from 0.
            while (next < triggers.size() && triggers[next].first <= s) {
                lastStart = triggers[next].first;
                lastLength = triggers[next].second;
                ++next;
            }
            double e = 0;
            if (lastStart >= 0) {
                const double t = double(s - lastStart);
                if (t < Attack) {
                    e = t / Attack;
                } else if (t < Attack + lastLength) {
                    // A 0.2 s sidechain is 8820 samples; 4410 samples after the attack u = 0.5 and
                    // the envelope is 0.25.
                    const double u = 1.0 - (t - Attack) / lastLength;
                    e = u * u;
                }
            }
            env[i] = float(e);
        }
    }
};

// Flush-to-zero for the render: decaying feedback loops would otherwise crawl
// through denormal numbers. The mode is restored afterwards.
struct FlushDenormals {
#if defined(__SSE2__)
    unsigned saved = _mm_getcsr();
    // Sets the flush bits on top of the saved register value, leaving its other settings as they
    // were; the destructor writes the saved value back on every way out of the render.
    FlushDenormals() { _mm_setcsr(saved | 0x8040); }
    ~FlushDenormals() { _mm_setcsr(saved); }
#endif
};

}  // namespace

bool renderSong(const Song& song, std::vector<float>& stereo, RenderStats& stats, std::string& error) {
    // Lives for the whole function, so every block and the post-processing run with denormals
    // flushed.
    FlushDenormals flush;
    stats = RenderStats{};
    std::vector<NoteEvent> events;
    if (!expandSong(song, events, error)) return false;
    stats.notes = events.size();
    const int64_t total = songSampleCount(song);
    // Starts silent; each block writes its own stretch of frames.
    stereo.assign(size_t(total) * 2, 0.0f);

    const size_t channelCount = song.channels.size();
    std::vector<ChannelBus> channels(channelCount);
    BlockBuf master[6];  // dry L R, echo send L R, reverb send L R
    Svf masterFilter[2];
    bool masterFiltering = false;

    PingPongDelay delay;
    const double stepSamples = samplesPerBar(song) / song.stepsPerBar;
    // The delay time is in steps: 3 steps at 16 steps per bar is 3/16 of a bar, rounded to whole
    // samples.
    initDelay(delay, int64_t(std::llround(song.delayTime * stepSamples)), song.delayFeedback);
    Reverb reverb;
    initReverb(reverb, song.reverbSize, song.reverbDamp);

    Sidechain sidechain;
    for (const NoteEvent& ev : events) {
        const Instrument& in = song.instruments[size_t(ev.instrument)];
        // Triggers come in event order, which is by start as Sidechain::fill needs; the length
        // goes from seconds to samples.
        if (in.sidechain > 0) sidechain.triggers.push_back({ev.start, in.sidechain * SynthSampleRate});
    }

    // Instrument pan as constant-power balance, 1 on both sides in the middle.
    std::vector<std::pair<float, float>> panGains;
    for (const Instrument& in : song.instruments) {
        // Pan -1..1 maps to 0..pi/2. Pan -1 gives left sqrt(2) ≈ 1.41 and right 0, and pan 0 gives
        // 1 and 1.
        const double angle = (in.pan + 1.0) * SynthPi / 4.0;
        panGains.push_back({float(std::cos(angle) * std::sqrt(2.0)), float(std::sin(angle) * std::sqrt(2.0))});
    }

    std::vector<Voice> voices;
    voices.reserve(MaxVoices);
    size_t nextEvent = 0;
    BlockBuf tmpL, tmpR;
    float duckEnv[Block];
    for (int64_t from = 0; from < total; from += Block) {
        const int n = int(std::min<int64_t>(Block, total - from));
        // Every note whose first sample falls inside this block is started before rendering, so a
        // note beginning mid-block is already live for it.
        while (nextEvent < events.size() && events[nextEvent].start < from + n) {
            const NoteEvent& ev = events[nextEvent++];
            // Past the cap the event is still consumed, but no voice is made.
            if (voices.size() >= MaxVoices) continue;
            voices.emplace_back();
            startVoice(voices.back(), ev, song.instruments[size_t(ev.instrument)]);
        }
        // Counted after starting the block's notes and before finished voices are removed.
        stats.maxVoices = std::max(stats.maxVoices, int(voices.size()));
        sidechain.fill(from, n, duckEnv);
        for (auto& c : channels) c.clear(n);

        for (Voice& v : voices) {
            std::fill(tmpL.begin(), tmpL.begin() + n, 0.0f);
            std::fill(tmpR.begin(), tmpR.begin() + n, 0.0f);
            renderVoice(v, from, n, tmpL.data(), tmpR.data());
            const Instrument& in = *v.inst;
            if (in.duck > 0) {
                const float depth = float(in.duck);
                for (int i = 0; i < n; ++i) {
                    // Depth 1 silences the sound at the envelope's peak; depth 0.5 halves it
                    // there.
                    const float g = 1.0f - depth * duckEnv[i];
                    tmpL[size_t(i)] *= g;
                    tmpR[size_t(i)] *= g;
                }
            }
            const auto [pl, pr] = panGains[size_t(v.event->instrument)];
            const float gl = float(in.volume) * pl, gr = float(in.volume) * pr;
            const float dly = float(in.delaySend), rev = float(in.reverbSend);
            // Sends are taken after pan and volume, so they follow both.
            ChannelBus& bus = channels[size_t(v.event->channel)];
            for (int i = 0; i < n; ++i) {
                const float l = tmpL[size_t(i)] * gl, r = tmpR[size_t(i)] * gr;
                bus.buf[0][size_t(i)] += l;
                bus.buf[1][size_t(i)] += r;
                bus.buf[2][size_t(i)] += l * dly;
                bus.buf[3][size_t(i)] += r * dly;
                bus.buf[4][size_t(i)] += l * rev;
                bus.buf[5][size_t(i)] += r * rev;
            }
        }
        // Voices flagged done leave after the block; the rest keep their order.
        voices.erase(std::remove_if(voices.begin(), voices.end(), [](const Voice& v) { return v.done; }), voices.end());

        for (auto& m : master) std::fill(m.begin(), m.begin() + n, 0.0f);
        for (size_t c = 0; c < channelCount; ++c) {
            ChannelBus& bus = channels[c];
            // Channel automation shapes the send pairs too, so a channel fade also fades what that
            // channel feeds into the echo and reverb.
            shapeBuffers(song, int(c), from, n, bus.buf, bus.filter, 6, bus.filtering);
            for (int b = 0; b < 6; ++b) {
                for (int i = 0; i < n; ++i) master[b][size_t(i)] += bus.buf[b][size_t(i)];
            }
        }
        // The effects read the summed send pairs and are given the dry pair as output, so their
        // returns join the mix before master automation.
        runDelay(delay, master[2].data(), master[3].data(), n, song.delayLevel, master[0].data(), master[1].data());
        runReverb(reverb, master[4].data(), master[5].data(), n, song.reverbLevel, master[0].data(), master[1].data());
        // Channel -1 is the master bus; only the dry pair is shaped, after the effects, so master
        // fades and sweeps include the echo and reverb.
        shapeBuffers(song, -1, from, n, master, masterFilter, 2, masterFiltering);
        float* out = stereo.data() + 2 * from;
        for (int i = 0; i < n; ++i) {
            out[2 * i] = float(master[0][size_t(i)] * song.gain);
            out[2 * i + 1] = float(master[1][size_t(i)] * song.gain);
        }
    }

    // A gentle high-pass at 5 Hz removes any offset the drums' asymmetry leaves.
    const double dcPole = std::exp(-2.0 * SynthPi * 5.0 / SynthSampleRate);
    // Runs per side over the whole song at stride 2: y = x - x_prev + pole * y_prev, with the pole
    // just under 1 so only the lowest frequencies are cut.
    for (int side = 0; side < 2; ++side) {
        double x1 = 0, y1 = 0;
        for (size_t i = size_t(side); i < stereo.size(); i += 2) {
            const double x = stereo[i];
            y1 = x - x1 + dcPole * y1;
            x1 = x;
            stereo[i] = float(y1);
        }
    }
    // The limiter sees the finished, gained and DC-filtered mix, all of it at once.
    const LimiterResult lim = limitStereo(stereo, LimiterCeiling);
    stats.peakBeforeLimiter = lim.peakIn;
    stats.maxReductionDb = lim.maxReductionDb;
    return true;
}
