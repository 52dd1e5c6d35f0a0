// The instrument kinds of the song format, their defaults and their parameter table.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/synth/synth_song.h"

namespace {

// One bit per instrument kind. kindBit derives the same bits from the enum, so they agree only
// while Synth, Kick, Snare, Hat and Clap have the values 0 to 4 in that order.
constexpr uint8_t KSynth = 1, KKick = 2, KSnare = 4, KHat = 8, KClap = 16;
constexpr uint8_t KDrums = KKick | KSnare | KHat | KClap;
constexpr uint8_t KAll = KSynth | KDrums;

uint8_t kindBit(InstrumentKind kind) { return uint8_t(1u << unsigned(kind)); }

// A numeric parameter: the Instrument field it writes through a member pointer, the inclusive
// range setInstrumentParam accepts, and whether the value must be a whole number.
struct ParamInfo {
    const char* name;
    uint8_t kinds;  // which kinds accept it
    double Instrument::*field;
    double min, max;
    bool integer;
};

// Every numeric parameter of every kind, with the range the renderer copes with.
const ParamInfo ParamTable[] = {
    {"width", KSynth, &Instrument::width, 0.05, 0.95, false},
    {"voices", KSynth, &Instrument::voices, 1, 8, true},
    {"detune", KSynth, &Instrument::detune, 0, 100, false},
    {"spread", KSynth, &Instrument::spread, 0, 1, false},
    {"octave", KSynth, &Instrument::octave, -4, 4, true},
    {"sub", KSynth, &Instrument::sub, 0, 1, false},
    {"noise", KSynth | KSnare, &Instrument::noise, 0, 1, false},
    {"attack", KSynth, &Instrument::attack, 0, 20, false},
    {"decay", KAll, &Instrument::decay, 0.001, 20, false},
    {"sustain", KSynth, &Instrument::sustain, 0, 1, false},
    {"release", KSynth, &Instrument::release, 0.001, 20, false},
    {"cutoff", KSynth | KSnare | KHat | KClap, &Instrument::cutoff, 20, 20000, false},
    {"resonance", KSynth | KHat | KClap, &Instrument::resonance, 0, 1, false},
    {"envamount", KSynth, &Instrument::envamount, -8, 8, false},
    {"fattack", KSynth, &Instrument::fattack, 0, 20, false},
    {"fdecay", KSynth, &Instrument::fdecay, 0.001, 20, false},
    {"fsustain", KSynth, &Instrument::fsustain, 0, 1, false},
    {"frelease", KSynth, &Instrument::frelease, 0.001, 20, false},
    {"keytrack", KSynth, &Instrument::keytrack, 0, 1, false},
    {"poles", KSynth, &Instrument::poles, 2, 4, true},
    {"vibrato", KSynth, &Instrument::vibrato, 0, 100, false},
    {"vibratorate", KSynth, &Instrument::vibratorate, 0.1, 20, false},
    {"vibratodelay", KSynth, &Instrument::vibratodelay, 0, 10, false},
    {"glide", KSynth, &Instrument::glide, 0.001, 2, false},
    {"pitch", KKick | KSnare, &Instrument::pitch, 20, 2000, false},
    {"start", KKick, &Instrument::start, 20, 4000, false},
    {"sweep", KKick, &Instrument::sweep, 0.001, 1, false},
    {"click", KKick, &Instrument::click, 0, 1, false},
    {"drive", KKick, &Instrument::drive, 1, 10, false},
    {"tone", KSnare, &Instrument::tone, 0, 1, false},
    {"tonedecay", KSnare, &Instrument::tonedecay, 0.001, 2, false},
    {"metal", KHat, &Instrument::metal, 0, 1, false},
    {"spacing", KClap, &Instrument::spacing, 0.002, 0.05, false},
    {"volume", KAll, &Instrument::volume, 0, 4, false},
    {"pan", KAll, &Instrument::pan, -1, 1, false},
    {"delay", KAll, &Instrument::delaySend, 0, 1, false},
    {"reverb", KAll, &Instrument::reverbSend, 0, 1, false},
    {"duck", KAll, &Instrument::duck, 0, 1, false},
    {"sidechain", KAll, &Instrument::sidechain, 0, 2, false},
};

struct KindName {
    const char* name;
    InstrumentKind kind;
};
// This table is searched both ways. instrumentKindFromName needs an exact, case-sensitive match,
// and instrumentKindName returns "?" for a kind not listed here.
const KindName KindNames[] = {
    {"synth", InstrumentKind::Synth}, {"kick", InstrumentKind::Kick}, {"snare", InstrumentKind::Snare},
    {"hat", InstrumentKind::Hat},     {"clap", InstrumentKind::Clap},
};

struct WaveName {
    const char* name;
    Wave wave;
};
const WaveName WaveNames[] = {
    {"saw", Wave::Saw},           {"square", Wave::Square}, {"pulse", Wave::Pulse},
    {"triangle", Wave::Triangle}, {"sine", Wave::Sine},     {"noise", Wave::Noise},
};

// %g keeps range messages short: 0.001 prints as 0.001 and 20000 as 20000, with at most six
// significant digits.
std::string fmt(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace

bool instrumentKindFromName(std::string_view word, InstrumentKind& kind) {
    for (const auto& k : KindNames) {
        if (word == k.name) {
            kind = k.kind;
            return true;
        }
    }
    return false;
}

const char* instrumentKindName(InstrumentKind kind) {
    for (const auto& k : KindNames) {
        if (k.kind == kind) return k.name;
    }
    return "?";
}

// Starts from Instrument's own member defaults and overrides only what each drum kind needs; a
// synth keeps them all.
Instrument defaultInstrument(InstrumentKind kind) {
    Instrument in;
    in.kind = kind;
    switch (kind) {
        case InstrumentKind::Synth:
            break;
        case InstrumentKind::Kick:
            in.decay = 0.5;
            in.volume = 0.9;
            break;
        case InstrumentKind::Snare:
            in.pitch = 190;
            in.decay = 0.25;
            in.noise = 0.8;
            in.cutoff = 1500;
            in.volume = 0.6;
            break;
        case InstrumentKind::Hat:
            in.decay = 0.06;
            in.cutoff = 7000;
            in.resonance = 0.2;
            in.volume = 0.3;
            break;
        case InstrumentKind::Clap:
            in.decay = 0.3;
            in.cutoff = 1200;
            in.resonance = 0.3;
            in.volume = 0.5;
            break;
    }
    return in;
}

// Only synths count as pitched. placePattern uses this to decide whether transpose, octave,
// trigger note and slides apply.
bool instrumentIsPitched(const Instrument& inst) { return inst.kind == InstrumentKind::Synth; }

// wave and note are handled before the table and only for synths. For other kinds these keys fall
// through, find no table entry and get the "has no parameter" error. A table parameter that the
// kind does not accept gets the same error.
bool setInstrumentParam(Instrument& inst, std::string_view key, std::string_view value, std::string& error) {
    const bool synth = inst.kind == InstrumentKind::Synth;
    if (key == "wave" && synth) {
        for (const auto& w : WaveNames) {
            if (value == w.name) {
                inst.wave = w.wave;
                return true;
            }
        }
        error = "unknown wave '" + std::string(value) + "' (saw, square, pulse, triangle, sine or noise)";
        return false;
    }
    if (key == "note" && synth) {
        int midi = 0;
        if (!parseNoteName(value, midi)) {
            error = "'" + std::string(value) + "' is not a note name (such as A3 or C#4)";
            return false;
        }
        inst.triggerNote = midi;
        return true;
    }
    for (const auto& p : ParamTable) {
        if (key != p.name) continue;
        // The name matched but this kind does not take it; leaving the loop reports it as unknown
        // for this kind.
        if (!(p.kinds & kindBit(inst.kind))) break;
        double v = 0;
        const char* first = value.data();
        const char* last = value.data() + value.size();
        // from_chars accepts no leading '+', so one is skipped and "+0.5" reads as 0.5. The whole
        // value must be consumed and finite, so "0.5x", an empty value, "inf" and "nan" are all
        // refused.
        if (!value.empty() && *first == '+') ++first;
        auto [ptr, ec] = std::from_chars(first, last, v);
        if (ec != std::errc() || ptr != last || !std::isfinite(v)) {
            error = "'" + std::string(key) + "' needs a number, not '" + std::string(value) + "'";
            return false;
        }
        // Bounds are inclusive. "voices" 2.5 fails as not whole, and "cutoff" 10 fails as below
        // 20.
        if (v < p.min || v > p.max || (p.integer && v != std::floor(v))) {
            error = "'" + std::string(key) + "' is " + std::string(value) + ", it must be " +
                    (p.integer ? "a whole number " : "") + "from " + fmt(p.min) + " to " + fmt(p.max);
            return false;
        }
        // poles 3 passes both the table's range and its whole-number check, so only 2 and 4 are
        // let through here.
        if (key == "poles" && v != 2 && v != 4) {
            error = "'poles' must be 2 or 4";
            return false;
        }
        // Writes through the member pointer, so each table row sets exactly its own field.
        inst.*p.field = v;
        return true;
    }
    error =
        std::string("a ") + instrumentKindName(inst.kind) + " instrument has no parameter '" + std::string(key) + "'";
    return false;
}

// Accepts a capital letter, an optional '#' or lowercase 'b', and one octave digit. MIDI is 12 ×
// (octave + 1) plus the semitone, so A4 gives 69, C#4 gives 61 and Bb3 gives 58, while G#9 (128)
// is out of range and refused.
bool parseNoteName(std::string_view word, int& midi) {
    // Indexed by letter minus 'A', so the table runs from A to G.
    static constexpr int Semitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (word.size() < 2 || word.size() > 3 || word[0] < 'A' || word[0] > 'G') return false;
    int n = Semitone[word[0] - 'A'];
    size_t i = 1;
    if (word[i] == '#') {
        ++n;
        ++i;
    } else if (word[i] == 'b') {
        --n;
        ++i;
    }
    // Exactly one character must remain, and it must be a digit, so "C10", "C-1" and "C#" are
    // refused.
    if (i + 1 != word.size() || word[i] < '0' || word[i] > '9') return false;
    midi = 12 * (word[i] - '0' + 1) + n;
    return midi >= 0 && midi <= 127;
}
