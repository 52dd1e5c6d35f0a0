// One sounding note of the synthesizer: oscillators, envelopes and filter state of a
// synth voice or a drum hit. Deciding which notes sound is synth_render's job.
#pragma once
#include <cstdint>

#include "tools/synth/synth_dsp.h"
#include "tools/synth/synth_render.h"

constexpr int MaxUnison = 8;

struct Voice {
    const NoteEvent* event = nullptr;
    const Instrument* inst = nullptr;
    int64_t pos = 0;  // samples rendered since the note's start
    bool released = false;
    bool done = false;
    Rng rng;

    // Pitch in MIDI notes, moved toward target at control rate.
    double pitch = 0, target = 0, glideCoef = 0;
    size_t nextSlide = 0;
    double vibratoPhase = 0;
    int controlCountdown = 0;

    // Synth oscillators: unison voices, each with its own phase, detune and place.
    int unison = 1;
    double phase[MaxUnison] = {}, inc[MaxUnison] = {}, detuneCents[MaxUnison] = {};
    double panL[MaxUnison] = {}, panR[MaxUnison] = {};
    double subPhase = 0, subInc = 0;
    double unisonGain = 1;
    bool stereo = false;  // unison voices spread over the stereo field
    Envelope amp, filterEnv;
    SvfCoefs coefs;
    Svf filterL[2], filterR[2];  // second stage only with 4 poles

    // Drums.
    double level = 0, fall = 0;          // main exponential decay
    double toneLevel = 0, toneFall = 0;  // snare tone
    double hz = 0, sweepHz = 0, sweepCoef = 0;
    double drumPhase = 0;
    double metalPhase[6] = {};
    Svf drumFilter;
};

void startVoice(Voice& voice, const NoteEvent& event, const Instrument& inst);
// Adds the voice's samples for song positions [from, from + count) into left/right
// (mono voices write the same into both); positions before the note's start stay
// untouched. Sets done once the voice has faded out.
void renderVoice(Voice& voice, int64_t from, int count, float* left, float* right);
