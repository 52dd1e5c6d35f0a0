// The song text of gltolv-tool synth read into plain records: tempo, instruments,
// step-grid patterns, chains and the arrangement with its sections and automation.
// Parsing checks the text and names the line of every fault; making sound from the
// records is synth_render's job.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int SynthSampleRate = 44100;

enum class InstrumentKind : uint8_t { Synth, Kick, Snare, Hat, Clap };
enum class Wave : uint8_t { Saw, Square, Pulse, Triangle, Sine, Noise };

// One sound. Times are in seconds, frequencies in Hz, levels 0..1 unless noted;
// each kind reads only the fields its parameter table lists (synth_instruments.cpp).
struct Instrument {
    std::string name;
    InstrumentKind kind = InstrumentKind::Synth;
    int line = 0;  // where it was defined, for messages

    // Oscillators (synth).
    Wave wave = Wave::Saw;
    double width = 0.5;    // pulse width, 0.05..0.95
    double voices = 1;     // unison voices, 1..8
    double detune = 0;     // cents between the outermost unison voices
    double spread = 0.5;   // stereo width of the unison voices
    double octave = 0;     // octaves added to every note
    double sub = 0;        // sine one octave below
    double noise = 0;      // synth: white noise mixed in; snare: level of the noise part
    int triggerNote = 57;  // MIDI note an x plays on a synth (A3)

    // Amplitude envelope (synth); decay is also the drums' fall to -60 dB.
    double attack = 0.005, decay = 0.3, sustain = 0.7, release = 0.15;

    // Filter: synth low-pass, snare and hat high-pass, clap band-pass.
    double cutoff = 20000, resonance = 0;
    double envamount = 0;  // octaves the filter envelope adds at its peak
    double fattack = 0.005, fdecay = 0.3, fsustain = 0, frelease = 0.2;
    double keytrack = 0;  // 1 = cutoff follows the note's pitch fully
    double poles = 2;     // 2 (12 dB/octave) or 4 (24 dB/octave)

    // Pitch movement (synth).
    double vibrato = 0, vibratorate = 5, vibratodelay = 0;  // cents, Hz, seconds
    double glide = 0.06;                                    // time constant of a slide (~note)

    // Drums.
    double pitch = 50;    // kick: final pitch; snare: pitch of the tone
    double start = 200;   // kick: pitch at the hit
    double sweep = 0.04;  // kick: time constant of the pitch fall
    double click = 0.3;   // kick: level of the attack click
    double drive = 1;     // kick: saturation, 1 = clean
    double tone = 0.5;    // snare: level of the tone part
    double tonedecay = 0.1;
    double metal = 0.3;      // hat: level of the metallic square cluster
    double spacing = 0.011;  // clap: seconds between the hand claps

    // Mixing.
    double volume = 0.7;
    double pan = 0;  // -1 left .. 1 right
    double delaySend = 0, reverbSend = 0;
    double duck = 0;       // how deep the sidechain envelope pushes this sound down
    double sidechain = 0;  // >0: this sound's hits start the sidechain envelope, lasting this long
};

enum class StepKind : uint8_t { Rest, Hold, Note, Trigger };

// One cell of a lane's grid.
struct Step {
    StepKind kind = StepKind::Rest;
    int note = 0;        // MIDI note (Note)
    float velocity = 0;  // Note and Trigger
    bool slide = false;  // glide from the lane's previous note (~A4)
};

struct Lane {
    int instrument = -1;  // -1: the pattern's instrument
    std::vector<Step> steps;
    int line = 0;
};

struct Pattern {
    std::string name;
    int instrument = -1;  // default for lanes that name none
    int stepsPerBar = 16;
    int bars = 0;
    std::vector<Lane> lanes;
    int line = 0;
};

// A pattern as a chain or an arrangement cell plays it.
struct PatternUse {
    int pattern = 0;
    int transpose = 0;    // semitones, applied to notes of pitched instruments
    int instrument = -1;  // replaces the pattern's instrument when >= 0
};

struct ArrangeRow {
    int firstBar = 1, lastBar = 1;               // 1-based, inclusive
    std::vector<std::vector<PatternUse>> cells;  // one per channel; empty = silent
    int line = 0;
};

struct Section {
    std::string name;
    int firstBar = 1;
    int line = 0;
};

enum class AutoParam : uint8_t { Volume, Filter };

// A ramp from the start of firstBar to the end of lastBar; the value holds afterwards.
struct Automation {
    int channel = -1;  // -1: the master bus
    AutoParam param = AutoParam::Volume;
    int firstBar = 1, lastBar = 1;
    double from = 1, to = 1;  // gain, or low-pass cutoff in Hz
    int line = 0;
};

struct Song {
    std::string title;
    double tempoNum = 0, tempoDen = 1;  // beats per minute = tempoNum / tempoDen
    int stepsPerBar = 16;
    int beatsPerBar = 4;
    uint32_t seed = 1;
    double tail = 2;  // seconds rendered after the last bar
    double gain = 1;  // master gain before the limiter

    double delayTime = 3, delayFeedback = 0.35, delayLevel = 0.5;  // time in steps
    double reverbSize = 0.7, reverbDamp = 0.5, reverbLevel = 0.4;

    std::vector<Instrument> instruments;
    std::vector<Pattern> patterns;
    std::vector<std::string> channels;
    std::vector<ArrangeRow> rows;
    std::vector<Section> sections;
    std::vector<Automation> automations;
    int bars = 0;  // last arranged bar
};

// Reads a song. On failure returns false with "line N: what is wrong" in error and
// leaves song partly filled but valid.
bool parseSong(std::string_view text, Song& song, std::string& error);

// Timing. Bars are 1-based; sample positions are exact for tempos such as 900/7.
double songBpm(const Song& song);
double barSeconds(const Song& song);
double samplesPerBar(const Song& song);
int64_t barStartSample(const Song& song, int bar);
int64_t songSampleCount(const Song& song);  // all bars plus the tail

// Instrument parameters (synth_instruments.cpp).
bool instrumentKindFromName(std::string_view word, InstrumentKind& kind);
const char* instrumentKindName(InstrumentKind kind);
Instrument defaultInstrument(InstrumentKind kind);
// Sets one parameter from its text; on failure returns false with a message
// (without the line number) in error.
bool setInstrumentParam(Instrument& inst, std::string_view key, std::string_view value, std::string& error);
// True for kinds whose notes follow transposition and octave (synth).
bool instrumentIsPitched(const Instrument& inst);

// Parses a note name such as A4, C#3 or Bb2 into a MIDI note (A4 = 69).
bool parseNoteName(std::string_view word, int& midi);
