// The song text reader: every form of the format, and a table of faults with the
// message and line each one gets.
#include <gmock/gmock.h>

#include <sstream>

#include "synth_test_util.h"

using synthtest::parse;
using ::testing::HasSubstr;

namespace {

// Reads every statement, block, step form and arrangement feature once.
const char* const RichSong = R"(# a comment line
title  Test Song   # a title with spaces
tempo 900/7
beats 4
steps 16
seed 42
tail 1.5
gain 0.9
delay time 3 feedback 0.4 level 0.6
reverb size 0.5 damp 0.3 level 0.2

instrument lead synth wave pulse width 0.3
  voices 3 detune 12 cutoff 900 resonance 0.4   # several per line
  note C#4
instrument kick kick pitch 50 sidechain 0.25
instrument hat hat

pattern mel lead
  A4 - . C#5 | Db5 ~E5! - . | x . . . | . . . Bb2
pattern beat
  kick x . . . x . . . x . . . x . . .
  hat  . . X . . . o . . . x . . . x .
pattern chords lead steps 4
  A3 - F3 G3
  C4 C4 A3 B3

chain both mel mel-5@kick

arrange drums tune pads
  section first
  1-2     beat  both    chords
  section second
  4       -     mel+12  -
  automate tune filter 1-2 400 8000
  automate master volume 4 0.5
)";

}  // namespace

TEST(SynthParse, ReadsEveryFormOfTheFormat) {
    const Song s = parse(RichSong);
    EXPECT_EQ(s.title, "Test Song");
    // The tempo is written as a fraction, so the BPM is exactly 900 / 7, about 128.57.
    EXPECT_DOUBLE_EQ(songBpm(s), 900.0 / 7.0);
    // 900/7 is chosen so that a bar is a whole number of samples and frames.
    EXPECT_DOUBLE_EQ(samplesPerBar(s), 82320.0);
    // Bars are numbered from 1, so bar 3 starts after two whole bars.
    EXPECT_EQ(barStartSample(s, 3), 2 * 82320);
    EXPECT_EQ(s.seed, 42u);
    EXPECT_DOUBLE_EQ(s.tail, 1.5);
    EXPECT_DOUBLE_EQ(s.gain, 0.9);
    EXPECT_DOUBLE_EQ(s.delayFeedback, 0.4);
    EXPECT_DOUBLE_EQ(s.reverbSize, 0.5);
    // The last row reaches bar 4, so there are four bars, plus a tail of 1.5 s * 44100 = 66150
    // samples.
    EXPECT_EQ(songSampleCount(s), 4 * 82320 + 66150);

    ASSERT_EQ(s.instruments.size(), 3u);
    const Instrument& lead = s.instruments[0];
    EXPECT_EQ(lead.wave, Wave::Pulse);
    EXPECT_DOUBLE_EQ(lead.width, 0.3);
    EXPECT_DOUBLE_EQ(lead.voices, 3);
    EXPECT_DOUBLE_EQ(lead.resonance, 0.4);
    // The 'note C#4' setting becomes MIDI 61, one above C4 = 60.
    EXPECT_EQ(lead.triggerNote, 61);
    EXPECT_EQ(s.instruments[1].kind, InstrumentKind::Kick);
    EXPECT_DOUBLE_EQ(s.instruments[1].sidechain, 0.25);
    EXPECT_EQ(s.instruments[2].kind, InstrumentKind::Hat);

    ASSERT_EQ(s.patterns.size(), 3u);
    const Pattern& mel = s.patterns[0];
    EXPECT_EQ(mel.instrument, 0);
    ASSERT_EQ(mel.lanes.size(), 1u);
    const std::vector<Step>& st = mel.lanes[0].steps;
    // The step line spans four bars of four steps, separated by '|' marks that are dropped.
    ASSERT_EQ(st.size(), 16u);  // the bar lines are not steps
    EXPECT_EQ(st[0].kind, StepKind::Note);
    // A4 is MIDI 69; a '-' is a Hold and a '.' is a Rest.
    EXPECT_EQ(st[0].note, 69);
    EXPECT_EQ(st[1].kind, StepKind::Hold);
    EXPECT_EQ(st[2].kind, StepKind::Rest);
    EXPECT_EQ(st[3].note, 73);  // C#5
    EXPECT_EQ(st[4].note, 73);  // Db5
    // '~E5!' sets slide, and the '!' raises velocity to 1.0; a plain note such as Db5 gets 0.8.
    EXPECT_TRUE(st[5].slide);
    EXPECT_FLOAT_EQ(st[5].velocity, 1.0f);
    EXPECT_FLOAT_EQ(st[4].velocity, 0.8f);
    // A plain 'x' in a melodic lane is a Trigger, which plays the instrument's own note.
    EXPECT_EQ(st[8].kind, StepKind::Trigger);
    EXPECT_EQ(st[15].note, 46);  // Bb2
    const Pattern& beat = s.patterns[1];
    // 'beat' names no instrument after its name, so it stores -1 and each lane names its own: kick
    // (1) and hat (2).
    EXPECT_EQ(beat.instrument, -1);
    ASSERT_EQ(beat.lanes.size(), 2u);
    EXPECT_EQ(beat.lanes[0].instrument, 1);
    EXPECT_EQ(beat.lanes[1].instrument, 2);
    // In the hat lane, 'X' at step 2 has velocity 1.0 and 'o' at step 6 has 0.45.
    EXPECT_FLOAT_EQ(beat.lanes[1].steps[2].velocity, 1.0f);
    EXPECT_FLOAT_EQ(beat.lanes[1].steps[6].velocity, 0.45f);
    // 'steps 4' makes four steps a bar, so each four-step lane of 'chords' is one bar long.
    EXPECT_EQ(s.patterns[2].stepsPerBar, 4);
    EXPECT_EQ(s.patterns[2].bars, 1);
    EXPECT_EQ(s.patterns[2].lanes.size(), 2u);

    ASSERT_EQ(s.channels, (std::vector<std::string>{"drums", "tune", "pads"}));
    ASSERT_EQ(s.rows.size(), 2u);
    EXPECT_EQ(s.rows[0].firstBar, 1);
    EXPECT_EQ(s.rows[0].lastBar, 2);
    // The chain expands into its parts, each with its own transposition and instrument.
    ASSERT_EQ(s.rows[0].cells[1].size(), 2u);
    EXPECT_EQ(s.rows[0].cells[1][1].pattern, 0);
    EXPECT_EQ(s.rows[0].cells[1][1].transpose, -5);
    EXPECT_EQ(s.rows[0].cells[1][1].instrument, 1);
    EXPECT_EQ(s.rows[1].firstBar, 4);
    // A '-' cell is an empty list. Bar 3 is in no row, but s.bars is still the last arranged bar,
    // 4.
    EXPECT_TRUE(s.rows[1].cells[0].empty());
    EXPECT_EQ(s.rows[1].cells[1][0].transpose, 12);
    EXPECT_EQ(s.bars, 4);

    ASSERT_EQ(s.sections.size(), 2u);
    EXPECT_EQ(s.sections[0].name, "first");
    EXPECT_EQ(s.sections[0].firstBar, 1);
    // Each section starts at the first bar of the row that follows it.
    EXPECT_EQ(s.sections[1].firstBar, 4);

    ASSERT_EQ(s.automations.size(), 2u);
    // 'tune' is channel index 1 in the arrange line; 'master' is stored as -1.
    EXPECT_EQ(s.automations[0].channel, 1);
    EXPECT_EQ(s.automations[0].param, AutoParam::Filter);
    EXPECT_DOUBLE_EQ(s.automations[0].to, 8000);
    EXPECT_EQ(s.automations[1].channel, -1);
    EXPECT_DOUBLE_EQ(s.automations[1].from, 0.5);
    // A single value is stored as both from and to.
    EXPECT_DOUBLE_EQ(s.automations[1].to, 0.5);  // one value holds over the bars
}

TEST(SynthParse, WindowsLineEndingsReadTheSame) {
    std::string crlf;
    // Puts a '\r' before every '\n' to build the same song with Windows line endings.
    for (const char* p = RichSong; *p; ++p) {
        if (*p == '\n') crlf += '\r';
        crlf += *p;
    }
    const Song a = parse(RichSong), b = parse(crlf);
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.patterns.size(), b.patterns.size());
    EXPECT_EQ(a.patterns[0].lanes[0].steps.size(), b.patterns[0].lanes[0].steps.size());
    EXPECT_EQ(a.sections.size(), b.sections.size());
}

// A note name is an upper-case letter A to G, an optional '#' or 'b', and one octave digit, and it
// must land in MIDI 0..127. So G#9 (128) fails, Cb0 (11) passes, and lower case, 'H', a missing
// octave, two octave digits and 'x' are all refused.
TEST(SynthParse, NoteNames) {
    struct Case {
        const char* text;
        int midi;  // -1: not a note
    } cases[] = {
        {"A4", 69}, {"C4", 60},  {"C#4", 61}, {"Db4", 61}, {"B3", 59}, {"Cb4", 59},
        {"C0", 12}, {"G9", 127}, {"G#9", -1}, {"Cb0", 11}, {"H4", -1}, {"a4", -1},
        {"A", -1},  {"A10", -1}, {"A#", -1},  {"Ax4", -1}, {"", -1},
    };
    for (const auto& c : cases) {
        int midi = -1;
        const bool ok = parseNoteName(c.text, midi);
        EXPECT_EQ(ok, c.midi >= 0) << c.text;
        if (ok) {
            // The value is checked only when the name is accepted, since a refused name leaves
            // nothing to compare.
            EXPECT_EQ(midi, c.midi) << c.text;
        }
    }
}

namespace {

// A small good song; each fault case replaces one of its lines (line 13 appends).
const std::vector<std::string> BaseLines = {
    "tempo 120",                               // 1
    "instrument lead synth",                   // 2
    "  wave saw cutoff 800",                   // 3
    "instrument kick kick",                    // 4
    "pattern mel lead",                        // 5
    "  A4 - . C5 - . E5 - . D5 - . C5 - . .",  // 6
    "pattern beat",                            // 7
    "  kick x . . . x . . . x . . . x . . .",  // 8
    "chain both mel mel+3",                    // 9
    "arrange drums tune",                      // 10
    "  section one",                           // 11
    "  1-2 beat both",                         // 12
};

// line is 1-based. 0 matches no line, so the base text is returned unchanged, and any line past
// the last (13) is appended. text may hold a '\n' to put two lines in place of one, which moves
// every later line down by one.
std::string withLine(size_t line, const std::string& text) {
    std::string out;
    for (size_t i = 0; i < BaseLines.size(); ++i) out += (i + 1 == line ? text : BaseLines[i]) + "\n";
    if (line > BaseLines.size()) out += text + "\n";
    return out;
}

}  // namespace

TEST(SynthParse, BaseSongOfTheFaultTableIsGood) { parse(withLine(0, "")); }

TEST(SynthParse, FaultsNameTheLineAndTheProblem) {
    struct Case {
        size_t line;
        const char* text;
        const char* message;
    } cases[] = {
        {1, "tempi 120", "line 1: unknown keyword 'tempi'"},
        {1, "tempo fast", "line 1: 'tempo' needs beats per minute, such as 128 or 900/7, not 'fast'"},
        {1, "tempo 900/0", "line 1: 'tempo' needs beats per minute"},
        {1, "tempo 1000", "line 1: 'tempo' must be from 20 to 400 beats per minute"},
        {1, "# no tempo", "line 1: the song has no 'tempo' line"},
        {1, "  tempo 120", "line 1: indented line outside an instrument, pattern or arrange block"},
        {2, "instrument lead organ", "line 2: unknown instrument kind 'organ'"},
        {2, "instrument A4 synth", "line 2: instrument name 'A4' reads as a grid step or a note"},
        {2, "instrument e5 synth", "line 2: instrument name 'e5' reads as a grid step or a note"},
        {2, "instrument le-ad synth", "line 2: instrument name 'le-ad' must be letters, digits and '_'"},
        {3, "  wave sawtooth", "line 3: unknown wave 'sawtooth'"},
        {3, "  cutoff", "line 3: 'cutoff' needs a value"},
        {3, "  cutoff loud", "line 3: 'cutoff' needs a number, not 'loud'"},
        {3, "  resonance 1.5", "line 3: 'resonance' is 1.5, it must be from 0 to 1"},
        {3, "  voices 2.5", "line 3: 'voices' is 2.5, it must be a whole number from 1 to 8"},
        {3, "  poles 3", "line 3: 'poles' must be 2 or 4"},
        {3, "  note H2", "line 3: 'H2' is not a note name"},
        {3, "  pitch 50", "line 3: a synth instrument has no parameter 'pitch'"},
        {4, "instrument lead kick", "line 4: instrument 'lead' is already defined on line 2"},
        {4, "instrument kick kick wave saw", "line 4: a kick instrument has no parameter 'wave'"},
        {6, "  A4 - . H5 - . E5 - . D5 - . C5 - . .", "line 6: 'H5' is not a step"},
        {6, "  a4 - . C5 - . E5 - . D5 - . C5 - . .", "line 6: 'a4' is not a step: use a note such as A4"},
        {6, "  A4 - . C5 - . e5 - . D5 - . C5 - . .", "(notes begin with a capital letter)"},
        {6, "  A4 - . - - . E5 - . D5 - . C5 - . .", "line 6: '-' at step 4 holds nothing (no note before it)"},
        {6, "  - - . C5 - . E5 - . D5 - . C5 - . .", "line 6: '-' at step 1 holds nothing"},
        {6, "  A4 - . C5 - . E5 - . D5 - . C5 - .",
         "line 6: lane has 15 steps; a pattern lasts whole bars of 16 steps"},
        {6, "  A4 - . | C5 - . E5 - . D5 - . C5 - . .",
         "line 6: bar line '|' after step 3 does not fall on a beat (4 steps each)"},
        {6, "  G9 - . C5 - . E5 - . D5 - . C5 - . .",
         "line 9: pattern 'mel' played on 'lead' with this transposition goes beyond the MIDI notes 0..127"},
        {8, "  x . . . x . . . x . . . x . . .",
         "line 8: lane has no instrument: name one at the start of the lane or after the pattern's name"},
        {8, "  snare x . . . x . . . x . . . x . . .", "line 8: no instrument named 'snare'"},
        {8,
         "  kick x . . . x . . . x . . . x . . .\n  kick x . . . x . . . x . . . x . . . x . . . x . . . x . . . x . . "
         ".",
         "line 9: lane lasts 2 bar(s) but the lane on line 8 lasts 1"},
        {8, "", "line 7: pattern 'beat' has no lanes"},
        {9, "chain both mel nothing", "line 9: no pattern or chain named 'nothing'"},
        {9, "chain both mel mel+99", "line 9: transposition in 'mel+99' must be from -48 to +48 semitones"},
        {9, "chain both mel mel+x", "line 9: transposition in 'mel+x' must be a whole number of semitones"},
        {9, "chain both mel both", "line 9: 'both' is a chain; a chain is made of patterns only"},
        {9, "chain mel beat", "line 9: 'mel' is already a pattern (line 5)"},
        {9, "chain both mel@nobody", "line 9: no instrument named 'nobody'"},
        {10, "arrange drums drums", "line 10: channel 'drums' is named twice"},
        {10, "arrange drums master", "line 10: 'master' is the master bus, not a channel name"},
        {12, "  1-2 beat",
         "line 12: row has 1 cell(s) but 'arrange' names 2 channel(s); write '-' for a silent channel"},
        {12, "  2-1 beat both", "line 12: bars '2-1' must run forwards from 1 to at most 2000"},
        {12, "  0 beat both", "line 12: bars '0' must run forwards"},
        {12, "  1-x beat both", "line 12: bars must be written N or N-M, not '1-x'"},
        {12, "  one beat both", "line 12: an arrange line is a row (bars then one cell per channel)"},
        {12, "  1-2 beat both\n  2 beat -", "line 13: bars 2 overlap or come before the row on line 12"},
        {12, "  1-2 beat song", "line 12: no pattern or chain named 'song'"},
        {12, "  1-2 beat both@bass", "line 12: no instrument named 'bass'"},
        {12, "  1-2000 beat both", "line 12: the song lasts 4002 s; the limit is 600 s"},
        {13, "delay time 64", "line 13: the echo lasts 8.00 s at this tempo; the limit is 4 s"},
        {12, "", "line 10: the song has no arranged bars"},
        {13, "  automate tune filter 1-3 200 2000", "line 13: automation runs to bar 3 but the song ends with bar 2"},
        {13, "  automate bass volume 1 0", "line 13: no channel named 'bass' in the arrange line"},
        {13, "  automate tune volume 1-2 0 5", "line 13: volume value must be from 0 to 4"},
        {13, "  automate tune filter 1-2 5 500", "line 13: filter value must be from 20 to 20000"},
        {13, "  automate tune pan 1-2 0 1", "line 13: 'automate' changes volume or filter, not 'pan'"},
        {13, "  automate tune volume 1-2", "line 13: 'automate' needs: channel (or master)"},
        {13, "  automate tune volume 1-2 1 0\n  automate tune volume 2 1",
         "line 14: automation overlaps the one on line 13"},
        {13, "  section two", "line 13: section 'two' has no rows after it"},
        {11, "  section one\n  section two", "line 12: section 'two' starts where section 'one' starts"},
        {13, "section two", "line 13: 'section' belongs inside the arrange block (indent it)"},
        {13, "steps 8", "line 13: 'steps' must come before the first pattern"},
        {13, "arrange more", "line 13: second 'arrange' block (the first is on line 10)"},
        {13, "delay time 3 feedback 2", "line 13: 'feedback' must be from 0 to 0.95"},
        {13, "delay time", "line 13: 'time' needs a value"},
        {13, "reverb room 3", "line 13: 'reverb' has no setting 'room' (size, damp, level)"},
        {13, "seed -1", "line 13: 'seed' must be from 0 to 4294967295"},
        {13, "tail forever", "line 13: 'tail' needs a number, not 'forever'"},
        {13, "gain 1 2", "line 13: unexpected '2'"},
    };
    for (const auto& c : cases) {
        Song song;
        std::string error;
        // Each case starts from a fresh Song and error string; HasSubstr allows the message to
        // carry more text than the expected part.
        EXPECT_FALSE(parseSong(withLine(c.line, c.text), song, error)) << c.text;
        EXPECT_THAT(error, HasSubstr(c.message)) << "line " << c.line << " replaced by: " << c.text;
    }
}

// Every prefix of a good song, and the song without any one of its lines, either reads
// or fails with a message; reading never crashes, and what reads also expands.
TEST(SynthParse, CutAndMangledTextFailsCleanly) {
    const std::string text = RichSong;
    std::vector<std::string> variants;
    // Every byte-length prefix, from empty to the whole text, becomes one variant.
    for (size_t n = 0; n <= text.size(); ++n) variants.push_back(text.substr(0, n));
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // Then one variant for each line of the song, made by dropping that line and keeping the rest.
    for (size_t skip = 0; skip < lines.size(); ++skip) {
        std::string v;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i != skip) v += lines[i] + "\n";
        }
        variants.push_back(v);
    }
    // The length 13 is given explicitly because the literal holds a NUL byte, at which the const
    // char* constructor would stop.
    variants.push_back(std::string("tempo 120\n\0\x01\xff", 13));
    size_t good = 0;
    for (const auto& v : variants) {
        Song song;
        std::string error;
        if (parseSong(v, song, error)) {
            ++good;
            std::vector<NoteEvent> events;
            // Text that reads must also expand into note events without error.
            EXPECT_TRUE(expandSong(song, events, error)) << error;
        } else {
            // Text that fails must report a line, which is why every message starts with "line ".
            EXPECT_THAT(error, ::testing::StartsWith("line ")) << v;
        }
    }
    // The full-length prefix is the whole song, so good is at least 1. More than 1 asks that at
    // least one cut or shortened version also reads.
    EXPECT_GT(good, 1u);  // the whole song and some shortened ones
}
