// Voices: subtractive synth notes and the four synthesized drums, one sample at a time.
#include "tools/synth/synth_voice.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double Sr = SynthSampleRate;
constexpr int ControlInterval = 16;  // samples between pitch and cutoff updates
constexpr double TwoPi = 2.0 * SynthPi;

// Pitch, vibrato and filter cutoff, updated every ControlInterval samples.
void synthControl(Voice& v) {
    const NoteEvent& ev = *v.event;
    const Instrument& in = *v.inst;
    // Consumes each slide whose offset the note has reached, in order. When several pass within
    // one control step, the last one sets the target. nextSlide never goes back, so a slide listed
    // after a later offset waits behind it.
    while (v.nextSlide < ev.slides.size() && ev.slides[v.nextSlide].offset <= v.pos) {
        v.target = ev.slides[v.nextSlide++].pitch;
    }
    // One-pole glide: each update covers glideCoef of the remaining distance. For example, a
    // coefficient of 0.25 takes a jump from 60 toward 64 to 61, then to 61.75.
    v.pitch += (v.target - v.pitch) * v.glideCoef;
    double p = v.pitch;
    if (in.vibrato > 0) {
        // The vibrato fades in over 0.3 s once its delay has passed.
        const double t = double(v.pos) / Sr - in.vibratodelay;
        // Depth is in.vibrato / 100 notes, ramped by min(1, t / 0.3). A vibrato of 50 swings ±0.5
        // note at full depth and half that 0.15 s after the delay.
        if (t > 0) p += in.vibrato / 100.0 * std::min(1.0, t / 0.3) * std::sin(TwoPi * v.vibratoPhase);
        // The phase advances by ControlInterval samples' worth per call, then wraps into [0, 1).
        v.vibratoPhase += in.vibratorate * ControlInterval / Sr;
        v.vibratoPhase -= std::floor(v.vibratoPhase);
    }
    const double step = midiToHz(p) / Sr;
    // Each unison voice's step is the base step times 2^(cents/1200). The 0.45 cap keeps every
    // step under half a cycle per sample.
    for (int k = 0; k < v.unison; ++k) v.inc[k] = std::min(0.45, step * std::exp2(v.detuneCents[k] / 1200.0));
    // The sub oscillator runs an octave below, with no detune.
    v.subInc = step * 0.5;
    // Cutoff moves in octaves: envamount at full filter envelope, plus keytrack per octave away
    // from note 60. With keytrack 1, note 72 and a closed envelope, the cutoff doubles.
    const double octaves = in.envamount * v.filterEnv.level + in.keytrack * (p - 60.0) / 12.0;
    v.coefs = svfCoefs(in.cutoff * std::exp2(octaves), in.resonance);
}

// The loop runs i from first up to count, the block length, so count is an end index into left and
// right rather than a number of samples after first. Samples are added with +=, so several voices
// mix into the same buffers.
void renderSynth(Voice& v, int first, int count, float* left, float* right) {
    const NoteEvent& ev = *v.event;
    const Instrument& in = *v.inst;
    const bool fourPoles = in.poles > 2;
    for (int i = first; i < count; ++i) {
        // The gate is compared in song samples, since ev.start + pos is this sample's song
        // position. Both envelopes enter release together, and only once.
        if (!v.released && ev.start + v.pos >= ev.gateEnd) {
            v.released = true;
            v.amp.release();
            v.filterEnv.release();
        }
        // The countdown starts at 0, so control runs on the first rendered sample and then once
        // every ControlInterval samples.
        if (v.controlCountdown-- <= 0) {
            synthControl(v);
            v.controlCountdown = ControlInterval - 1;
        }
        double l = 0, r = 0, m = 0;
        if (in.wave == Wave::Noise) {
            // Noise voices skip the oscillators; startVoice forces their unison to 1.
            m = v.rng.bipolar();
        } else {
            for (int k = 0; k < v.unison; ++k) {
                v.phase[k] += v.inc[k];
                if (v.phase[k] >= 1.0) v.phase[k] -= 1.0;
                const double s = oscillator(in.wave, v.phase[k], v.inc[k], in.width);
                if (v.stereo) {
                    l += s * v.panL[k];
                    r += s * v.panR[k];
                } else {
                    m += s;
                }
            }
            // Stereo sums already carry unisonGain in their pan factors, so only the mono sum is
            // scaled here.
            m *= v.unisonGain;
        }
        // Sub and extra noise go into m, which feeds both channels in stereo mode, so they stay
        // centred.
        if (in.sub > 0) {
            v.subPhase += v.subInc;
            if (v.subPhase >= 1.0) v.subPhase -= 1.0;
            m += in.sub * std::sin(TwoPi * v.subPhase);
        }
        if (in.noise > 0) m += in.noise * v.rng.bipolar();
        // The filter envelope advances every sample but reaches the cutoff only at the next
        // control update.
        v.filterEnv.next();
        const double a = v.amp.next() * ev.velocity;
        if (v.stereo) {
            v.filterL[0].run(v.coefs, l + m);
            v.filterR[0].run(v.coefs, r + m);
            double fl = v.filterL[0].low, fr = v.filterR[0].low;
            // With more than two poles, the low-pass output passes through a second stage with the
            // same coefficients.
            if (fourPoles) {
                v.filterL[1].run(v.coefs, fl);
                v.filterR[1].run(v.coefs, fr);
                fl = v.filterL[1].low;
                fr = v.filterR[1].low;
            }
            left[i] += float(fl * a);
            right[i] += float(fr * a);
        } else {
            v.filterL[0].run(v.coefs, m);
            double f = v.filterL[0].low;
            if (fourPoles) {
                v.filterL[1].run(v.coefs, f);
                f = v.filterL[1].low;
            }
            left[i] += float(f * a);
            right[i] += float(f * a);
        }
        ++v.pos;
        // A finished voice returns mid-block; the rest of the buffer gets nothing from it.
        if (v.amp.stage == Envelope::Stage::Done) {
            v.done = true;
            return;
        }
    }
}

void renderKick(Voice& v, int first, int count, float* left, float* right) {
    const Instrument& in = *v.inst;
    const float vel = v.event->velocity;
    // norm rescales the tanh shaper so a full-scale sine still peaks at 1. With drive 2, tanh(2)
    // is about 0.964, so norm is about 1.037. A drive of 1 or less leaves the sine unshaped.
    const double norm = in.drive > 1 ? 1.0 / std::tanh(in.drive) : 1.0;
    for (int i = first; i < count; ++i) {
        const double t = double(v.pos) / Sr;
        // The frequency is hz plus a sweep that shrinks by sweepCoef each sample, so the kick
        // falls from hz + sweepHz toward hz.
        v.drumPhase += (v.hz + v.sweepHz) / Sr;
        v.sweepHz *= v.sweepCoef;
        if (v.drumPhase >= 1.0) v.drumPhase -= 1.0;
        double s = std::sin(TwoPi * v.drumPhase);
        if (in.drive > 1) s = std::tanh(in.drive * s) * norm;
        s *= v.level;
        // A few milliseconds of noise give the beater its click.
        if (t < 0.004) s += in.click * (1.0 - t / 0.004) * v.rng.bipolar();
        const float out = float(s * vel);
        left[i] += out;
        right[i] += out;
        v.level *= v.fall;
        ++v.pos;
        // The voice stops once its decay falls below 1e-4, about -80 dB.
        if (v.level < 1e-4) {
            v.done = true;
            return;
        }
    }
}

void renderSnare(Voice& v, int first, int count, float* left, float* right) {
    const Instrument& in = *v.inst;
    const float vel = v.event->velocity;
    const SvfCoefs hp = svfCoefs(in.cutoff, 0.1);
    for (int i = first; i < count; ++i) {
        const double t = double(v.pos) / Sr;
        // The shell's tone drops a little in pitch right after the hit.
        v.drumPhase += v.hz * (1.0 + 0.6 * std::exp(-t / 0.008)) / Sr;
        if (v.drumPhase >= 1.0) v.drumPhase -= 1.0;
        v.drumFilter.run(hp, v.rng.bipolar());
        // Tone and high-passed noise decay separately, and the voice ends only when both are below
        // 1e-4.
        const double s = in.tone * v.toneLevel * std::sin(TwoPi * v.drumPhase) + in.noise * v.level * v.drumFilter.high;
        const float out = float(s * vel);
        left[i] += out;
        right[i] += out;
        v.level *= v.fall;
        v.toneLevel *= v.toneFall;
        ++v.pos;
        if (v.level < 1e-4 && v.toneLevel < 1e-4) {
            v.done = true;
            return;
        }
    }
}

// Square waves at the inharmonic ratios of an analogue drum machine's cymbal.
constexpr double MetalHz[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};

void renderHat(Voice& v, int first, int count, float* left, float* right) {
    const Instrument& in = *v.inst;
    const float vel = v.event->velocity;
    const SvfCoefs hp = svfCoefs(in.cutoff, in.resonance);
    for (int i = first; i < count; ++i) {
        double metal = 0;
        for (int k = 0; k < 6; ++k) {
            v.metalPhase[k] += MetalHz[k] * 1.7 / Sr;
            if (v.metalPhase[k] >= 1.0) v.metalPhase[k] -= 1.0;
            // Six unit squares sum to between -6 and 6. Dividing by 6 below keeps the metal source
            // in [-1, 1] before in.metal blends it with noise.
            metal += v.metalPhase[k] < 0.5 ? 1.0 : -1.0;
        }
        const double src = (1.0 - in.metal) * v.rng.bipolar() + in.metal * metal / 6.0;
        v.drumFilter.run(hp, src);
        // 0.5 ms fade-in keeps the hit free of a step.
        const double attack = std::min(1.0, double(v.pos) / (0.0005 * Sr));
        const float out = float(v.drumFilter.high * v.level * attack * vel);
        left[i] += out;
        right[i] += out;
        v.level *= v.fall;
        ++v.pos;
        if (v.level < 1e-4) {
            v.done = true;
            return;
        }
    }
}

void renderClap(Voice& v, int first, int count, float* left, float* right) {
    const Instrument& in = *v.inst;
    const float vel = v.event->velocity;
    const SvfCoefs bp = svfCoefs(in.cutoff, in.resonance);
    // There are three bursts, each in.spacing seconds long. Within each, env restarts at 1 and
    // decays with a 3.5 ms time constant. For example, spacing 0.01 at t = 0.013 gives b = 1 and
    // env = exp(-0.003 / 0.0035).
    const double burstsEnd = 3 * in.spacing;
    for (int i = first; i < count; ++i) {
        const double t = double(v.pos) / Sr;
        double env;
        if (t < burstsEnd) {
            // Three hands in quick succession, then the room's tail.
            const double b = std::floor(t / in.spacing);
            env = std::exp(-(t - b * in.spacing) / 0.0035);
        } else {
            // level starts falling only after the bursts, so the tail begins at full strength.
            env = v.level;
            v.level *= v.fall;
        }
        v.drumFilter.run(bp, v.rng.bipolar());
        const float out = float(v.drumFilter.band * 2.0 * env * vel);
        left[i] += out;
        right[i] += out;
        ++v.pos;
        // Only the tail can end the voice; the bursts always play out.
        if (t >= burstsEnd && v.level < 1e-4) {
            v.done = true;
            return;
        }
    }
}

}  // namespace

void startVoice(Voice& v, const NoteEvent& ev, const Instrument& in) {
    // Resets every field, including filter states and positions, so a Voice can be reused for a
    // new note.
    v = Voice{};
    v.event = &ev;
    v.inst = &in;
    v.rng = Rng(ev.seed);
    // A negative pitch makes a drum use its instrument's own frequency.
    const bool note = ev.pitch >= 0;
    switch (in.kind) {
        case InstrumentKind::Synth: {
            // in.voices must not exceed MaxUnison, the size of the per-voice arrays.
            v.unison = in.wave == Wave::Noise ? 1 : int(in.voices);
            v.stereo = v.unison > 1 && in.spread > 0;
            v.unisonGain = 1.0 / std::sqrt(double(v.unison));
            for (int k = 0; k < v.unison; ++k) {
                // place spreads the voices evenly from -1 to 1. Three voices get -1, 0 and 1,
                // which with a detune of 20 gives -10, 0 and +10 cents.
                const double place = v.unison > 1 ? double(k) / (v.unison - 1) * 2.0 - 1.0 : 0.0;  // -1..1
                v.detuneCents[k] = in.detune * 0.5 * place;
                // Constant-power placement across the stereo field.
                const double angle = (1.0 + in.spread * place) * SynthPi / 4.0;
                // At place 0 the angle is π/4, so cos and sin times √2 give 1 on each side. At
                // place -1 with spread 1 the angle is 0, which sends √2 left and nothing right.
                v.panL[k] = std::cos(angle) * std::sqrt(2.0) * v.unisonGain;
                v.panR[k] = std::sin(angle) * std::sqrt(2.0) * v.unisonGain;
                // Random start phases keep the unison voices from cancelling at the attack.
                v.phase[k] = v.unison > 1 ? v.rng.unit() : 0.0;
            }
            v.target = ev.pitch;
            v.pitch = ev.slideFrom >= 0 ? ev.slideFrom : ev.pitch;
            // The coefficient per control step for a time constant of in.glide seconds. With glide
            // 0 the exponent becomes infinite, the coefficient 1, and the pitch jumps at the first
            // control step.
            v.glideCoef = 1.0 - std::exp(-double(ControlInterval) / (in.glide * Sr));
            v.amp.start(in.attack, in.decay, in.sustain, in.release);
            v.filterEnv.start(in.fattack, in.fdecay, in.fsustain, in.frelease);
            break;
        }
        case InstrumentKind::Kick:
            v.hz = note ? midiToHz(ev.pitch) : in.pitch;
            // With a note, the start frequency scales with the note the way the default pitch
            // does. Instrument pitch 50, start 200 and a note at 100 Hz give 400 Hz, a 300 Hz
            // sweep. A start below hz gives no sweep.
            v.sweepHz = std::max(0.0, (note ? v.hz * in.start / in.pitch : in.start) - v.hz);
            v.sweepCoef = std::exp(-1.0 / (in.sweep * Sr));
            v.level = 1;
            v.fall = fallCoefficient(in.decay);
            break;
        case InstrumentKind::Snare:
            v.hz = note ? midiToHz(ev.pitch) : in.pitch;
            v.level = 1;
            v.fall = fallCoefficient(in.decay);
            v.toneLevel = 1;
            v.toneFall = fallCoefficient(in.tonedecay);
            break;
        case InstrumentKind::Hat:
        case InstrumentKind::Clap:
            v.level = 1;
            v.fall = fallCoefficient(in.decay);
            // The clap case draws these six numbers too, so its noise starts further along the
            // seeded sequence.
            for (double& p : v.metalPhase) p = v.rng.unit();
            break;
    }
}

void renderVoice(Voice& v, int64_t from, int count, float* left, float* right) {
    // pos counts only rendered samples, so successive calls for a voice must cover consecutive
    // blocks. A note starting after this block is skipped for now.
    if (v.done) return;
    const int64_t start = v.event->start;
    if (start >= from + count) return;
    // For example, from 1000, count 256 and start 1100 give first 100. A note that has already
    // started renders from index 0.
    const int first = start > from ? int(start - from) : 0;
    switch (v.inst->kind) {
        case InstrumentKind::Synth:
            renderSynth(v, first, count, left, right);
            break;
        case InstrumentKind::Kick:
            renderKick(v, first, count, left, right);
            break;
        case InstrumentKind::Snare:
            renderSnare(v, first, count, left, right);
            break;
        case InstrumentKind::Hat:
            renderHat(v, first, count, left, right);
            break;
        case InstrumentKind::Clap:
            renderClap(v, first, count, left, right);
            break;
    }
}
