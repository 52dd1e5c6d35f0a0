// Notes land on their grid steps, renders repeat exactly, beats and effects happen
// where the song says, and the limiter keeps every sample within full scale.
#include <cmath>

#include "synth_test_util.h"
#include "tools/synth/synth_effects.h"

using synthtest::parse;
using synthtest::peak;
using synthtest::render;
using synthtest::rms;

namespace {

constexpr double Sr = SynthSampleRate;

// Frames of a time in seconds.
size_t at(double seconds) { return size_t(std::llround(seconds * Sr)); }

// Energy (sum of squares over both channels) of frames [first, first + count).
double energy(const std::vector<float>& s, size_t first, size_t count) {
    double e = 0;
    for (size_t i = 2 * first; i < 2 * (first + count) && i < s.size(); ++i) e += double(s[i]) * s[i];
    return e;
}

// Four bars of kicks on every beat at 125 BPM (a beat every 0.48 s).
const char* const KickSong = R"(
tempo 125
tail 0.5
instrument kick kick decay 0.35
pattern beat
  kick x . . . x . . . x . . . x . . .
arrange drums
  1-4 beat
)";

}  // namespace

TEST(SynthRender, NotesFollowTheGridTranspositionAndSlides) {
    const Song song = parse(R"(
tempo 120
instrument lead synth
instrument tom kick
pattern mel lead
  A4 - . C5 ~E5 - . . x . . . . . . .
  tom E2 . . . . . . . . . . . . . . .
pattern long lead steps 1
  G4 -
chain both mel mel+12
arrange tune
  1-3 both+2
  4 long
)");
    std::vector<NoteEvent> ev;
    std::string error;
    ASSERT_TRUE(expandSong(song, ev, error)) << error;
    // A bar at 120 BPM is 88200 samples, a 16th step 5512.5.
    struct Expect {
        int64_t start, gateEnd;
        double pitch;
    };
    const Expect bar1[] = {
        {0, 11025, 71},      // A4 + 2, held for two steps
        {0, 5513, 40},       // tom: drums ignore transposition
        {16538, 33075, 74},  // C5 + 2, the slide keeps it sounding
        {44100, 49613, 59},  // x plays the instrument's note (A3) + 2
    };
    ASSERT_EQ(ev.size(), 3u * 4u + 1u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ev[i].start, bar1[i].start) << i;
        EXPECT_EQ(ev[i].gateEnd, bar1[i].gateEnd) << i;
        EXPECT_DOUBLE_EQ(ev[i].pitch, bar1[i].pitch) << i;
    }
    ASSERT_EQ(ev[2].slides.size(), 1u);
    EXPECT_EQ(ev[2].instrument, 0);
    EXPECT_EQ(ev[1].instrument, 1);
    EXPECT_EQ(ev[2].slides[0].offset, 22050 - 16538);
    EXPECT_DOUBLE_EQ(ev[2].slides[0].pitch, 78);  // E5 + 2
    // The chain's second pattern is an octave up, the third starts the chain again.
    EXPECT_EQ(ev[4].start, 88200);
    EXPECT_DOUBLE_EQ(ev[4].pitch, 83);
    EXPECT_EQ(ev[8].start, 176400);
    EXPECT_DOUBLE_EQ(ev[8].pitch, 71);
    // A two-bar note in a one-bar row ends with the row.
    EXPECT_EQ(ev[12].start, 264600);
    EXPECT_EQ(ev[12].gateEnd, 352800);
    // Every note has its own noise seed.
    EXPECT_NE(ev[0].seed, ev[1].seed);
}

TEST(SynthRender, SameTextGivesTheSameSamplesAndTheSeedChangesNoise) {
    const std::string text = R"(
tempo 130
seed 7
instrument hat hat decay 0.1
instrument wind synth wave noise cutoff 900 resonance 0.5 delay 0.5 reverb 0.5
instrument lead synth voices 4 detune 20 spread 1 vibrato 20 reverb 0.3
pattern p
  hat  x . x . x . x . x . x . x . x .
  wind C4 - - - - - - - . . . . . . . .
  lead A4 - - ~C5 - - . . E5 - . . D5 - . .
arrange ch
  1-2 p
)";
    const std::vector<float> a = render(text), b = render(text);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b);
    EXPECT_GT(rms(a, 0, a.size() / 2), 0.01);
    std::string reseeded = text;
    reseeded.replace(reseeded.find("seed 7"), 6, "seed 8");
    EXPECT_FALSE(render(reseeded) == a);
}

TEST(SynthRender, KickOnEveryBeatPeaksOnTheBeat) {
    const std::vector<float> s = render(KickSong);
    // Energy in 5 ms windows: each beat's first 30 ms hold the song's largest values,
    // and the 30 ms before each beat are near silent.
    const double beat = 0.48;
    double loudestOffBeat = 0, quietestOnBeat = 1e9;
    for (int b = 0; b < 16; ++b) {
        const double t = b * beat;
        quietestOnBeat = std::min(quietestOnBeat, energy(s, at(t), at(0.03)));
        if (b > 0) {
            EXPECT_LT(energy(s, at(t - 0.03), at(0.029)), 1e-3 * energy(s, at(t), at(0.03))) << "beat " << b;
        }
    }
    // Anywhere away from the beats (100 ms after to 40 ms before the next) is much quieter.
    for (size_t w = 0; w + at(0.03) < s.size() / 2; w += at(0.005)) {
        const double t = double(w) / Sr;
        const double phase = std::fmod(t, beat);
        if (phase > 0.1 && phase < beat - 0.04 && t < 16 * beat)
            loudestOffBeat = std::max(loudestOffBeat, energy(s, w, at(0.03)));
    }
    EXPECT_GT(quietestOnBeat, 10 * loudestOffBeat);
    // The kick's lopsided first swing leaves no offset: each channel averages to zero.
    for (size_t side = 0; side < 2; ++side) {
        double sum = 0;
        for (size_t i = side; i < s.size(); i += 2) sum += s[i];
        EXPECT_LT(std::fabs(sum / double(s.size() / 2)), 1e-4 * peak(s)) << "side " << side;
    }
}

TEST(SynthRender, TempoSetsTheLengthAndTheSampleOfEveryStep) {
    const std::vector<float> s = render(R"(
tempo 120
tail 0.5
instrument tone synth wave saw attack 0 release 0.01
pattern p tone
  . . . . A4 - . . . . . . . . . .
chain twice p p
arrange ch
  1 p
  2-3 twice
)");
    // Three bars of two seconds and the tail.
    ASSERT_EQ(s.size(), 2 * (3 * 88200 + 22050u));
    // Silence until the first note at bar 1, step 5.
    size_t first = 0;
    while (first < s.size() / 2 && s[2 * first] == 0.0f) ++first;
    EXPECT_EQ(first, 22050u);
    // A song at 900/7 BPM has bars of exactly 82320 samples.
    const Song odd = parse("tempo 900/7\ntail 0\ninstrument t synth\npattern p t steps 1\n  A4\narrange c\n  1-10 p\n");
    EXPECT_EQ(songSampleCount(odd), 823200);
    EXPECT_NEAR(barSeconds(odd) * 60, 112.0, 1e-9);  // frames per bar
}

TEST(SynthRender, LimiterKeepsAnOverloudMixWithinFullScale) {
    RenderStats stats;
    const std::vector<float> s = render(R"(
tempo 128
gain 4
instrument wall synth voices 8 detune 30 volume 4 cutoff 8000 sub 1
instrument kick kick volume 4 drive 5
pattern p
  wall A2 - - - - - - - E3 - - - - - - -
  wall C3 - - - - - - - G3 - - - - - - -
  kick x . . . x . . . x . . . x . . .
arrange ch
  1-2 p
)",
                                        &stats);
    EXPECT_GT(stats.peakBeforeLimiter, 4.0);
    EXPECT_GT(stats.maxReductionDb, 12.0);
    EXPECT_LE(peak(s), LimiterCeiling);
    // Still loud, not squashed into silence.
    EXPECT_GT(rms(s, 0, at(3.0)), 0.3);
}

TEST(SynthRender, LimiterOnlyTouchesTheNeighbourhoodOfAPeak) {
    std::vector<float> s(2 * 88200);
    for (size_t i = 0; i < 88200; ++i)
        s[2 * i] = s[2 * i + 1] = float(0.5 * std::sin(2 * 3.141592653589793 * 440 * double(i) / Sr));
    s[2 * 22050] = 3.0f;
    const std::vector<float> original = s;
    const LimiterResult r = limitStereo(s, LimiterCeiling);
    EXPECT_DOUBLE_EQ(r.peakIn, 3.0);
    EXPECT_NEAR(r.maxReductionDb, 20 * std::log10(3.0 / LimiterCeiling), 0.01);
    EXPECT_LE(peak(s), LimiterCeiling);
    double before = 0, after = 0;
    for (size_t i = 0; i < 2 * 21800; ++i) before = std::max(before, double(std::fabs(s[i] - original[i])));
    for (size_t i = 2 * (22050 + 22050); i < s.size(); ++i)
        after = std::max(after, double(std::fabs(s[i] - original[i])));
    EXPECT_EQ(before, 0.0);  // the gain falls only 5 ms ahead of the peak
    EXPECT_LT(after, 2e-3);  // and has recovered half a second later
}

TEST(SynthRender, AutomationFadesAndCloses) {
    const char* const Hold = R"(
tempo 120
tail 0
instrument pad synth attack 0.01 sustain 1 cutoff 20000 volume 0.3
pattern hold pad steps 1
  A3 - - -
  E4 - - -
arrange ch
  1-4 hold
)";
    const size_t bar = 88200;
    const std::vector<float> fade = render(std::string(Hold) + "  automate ch volume 3-4 1 0\n");
    const double full = rms(fade, bar + bar / 2, 4410);
    EXPECT_GT(full, 0.05);
    // Half way through the fade the level is half; at the end it is all but gone.
    EXPECT_NEAR(rms(fade, 3 * bar - 2205, 4410) / full, 0.5, 0.05);
    EXPECT_LT(rms(fade, 4 * bar - 2205, 2205), 0.02 * full);

    // The master low-pass takes the brightness away: the second difference of the
    // signal, which weighs each overtone by its frequency squared, shrinks.
    const std::vector<float> dark = render(std::string(Hold) + "  automate master filter 2 20000 150\n");
    auto brightness = [&](size_t first) {
        double d = 0;
        for (size_t i = first; i < first + 4410; ++i) {
            const double d2 = double(dark[2 * i + 4]) - 2.0 * dark[2 * i + 2] + dark[2 * i];
            d += d2 * d2;
        }
        return std::sqrt(d / 4410) / rms(dark, first, 4410);
    };
    EXPECT_LT(brightness(2 * bar - 8820), 0.1 * brightness(bar / 2));
    EXPECT_GT(rms(dark, 2 * bar - 8820, 4410), 0.05 * rms(dark, bar / 2, 4410));
}

TEST(SynthRender, KickDucksTheBassAndEchoesComeOnTime) {
    // A silent kick still drives the sidechain: the bass dips after every beat.
    const std::vector<float> ducked = render(R"(
tempo 120
instrument kick kick volume 0 sidechain 0.2
instrument bass synth wave saw sustain 1 cutoff 400 duck 1
pattern beat
  kick x . . . x . . . x . . . x . . .
pattern hold bass steps 1
  A1 -
arrange drums bass
  1-2 beat hold
)");
    for (int beat = 1; beat < 8; ++beat) {
        const double t = beat * 0.5;
        EXPECT_LT(rms(ducked, at(t + 0.004), at(0.02)), 0.2 * rms(ducked, at(t + 0.3), at(0.1))) << "beat " << beat;
    }
    // One short blip with everything sent to an eight-step echo (1 s at 120 BPM).
    const std::vector<float> echo = render(R"(
tempo 120
delay time 8 feedback 0 level 1
instrument blip synth wave sine attack 0 decay 0.02 sustain 0 release 0.01 delay 1
pattern p blip
  A5 . . . . . . . . . . . . . . .
arrange ch
  1 p
)");
    const double direct = energy(echo, 0, at(0.03));
    EXPECT_GT(direct, 0.0);
    EXPECT_LT(energy(echo, at(0.45), at(0.049)), 1e-4 * direct);
    EXPECT_GT(energy(echo, at(1.0), at(0.03)), 0.02 * direct);
}
