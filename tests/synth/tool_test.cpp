// gltolv-tool synth run as the real program: its timing report, its files, the
// stretch and solo options, and its answers to bad songs and bad arguments.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "test_support.h"

using ::testing::HasSubstr;

namespace {

// Path of the built tool; SetUp skips every test in this file when nothing exists there.
const std::string Tool = GLTOLV_TOOL;

// Tempo 120 with 16 steps per bar gives 2 s bars, so bars 1 to 3 plus the 1 s tail make the 7 s
// the timing test expects; bar 3 opens section two.
const char* const Song = R"(title Small
tempo 120
tail 1
instrument kick kick
instrument bass synth cutoff 300
pattern beat
  kick x . . . x . . . x . . . x . . .
pattern line bass
  A1 - A2 - A1 - A2 - C2 - C3 - G1 - G2 -
arrange drums bass
  section one
  1-2 beat line
  section two
  3 beat line-2
)";

class SynthTool : public ::testing::Test {
protected:
    // Each test gets a fresh temporary directory holding song.txt, so files written by one test
    // never reach another.
    void SetUp() override {
        if (!std::filesystem::exists(Tool)) GTEST_SKIP() << "build gltolv-tool first: " << Tool;
        dir = makeTempDir("synth-tool");
        write("song.txt", Song);
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    // Returns the tool's exit status; `out` receives what the command printed, and the arguments
    // are pasted into the command line as given.
    int synth(const std::string& args, std::string* out) { return runCommand(Tool + " synth " + args, out); }
    std::filesystem::path dir;
};

}  // namespace

// The song's timing is checked through the printed report, down to the bar table with its frame
// numbers at 60 frames a second.
TEST_F(SynthTool, PrintsTimingAndWritesTheFiles) {
    std::string out;
    ASSERT_EQ(synth(path("song.txt") + " " + path("s.mp3") + " --wav " + path("s.wav"), &out), 0) << out;
    EXPECT_THAT(out, HasSubstr("tempo 120.000 BPM, 4 beats per bar, 16 steps per bar\n"));
    EXPECT_THAT(out, HasSubstr("beat 0.500000 s = 30.000 frames; bar 2.000000 s = 120.000 frames\n"));
    EXPECT_THAT(out, HasSubstr("length 7.000 s = 420 frames = 308700 samples (3 bars and a 1.000 s tail)\n"));
    EXPECT_THAT(out, HasSubstr("  bar    1      0.000 s  frame      0  one\n"
                               "  bar    3      4.000 s  frame    240  two\n"
                               "  bar    4      6.000 s  frame    360  (end of the last bar)\n"));
    // The MP3 is measured after encoding; a short loud tune lands near full scale.
    EXPECT_THAT(out, ::testing::ContainsRegex("the MP3 measures: integrated loudness -[0-9]+\\.[0-9] LUFS, true peak "
                                              "-?[0-9]+\\.[0-9] dBTP \\(sample peak -?[0-9]+\\.[0-9] dBFS\\)\n"));
    // A 44-byte header plus 4 bytes for each of the 308700 samples reported gives 1234844 bytes.
    EXPECT_EQ(std::filesystem::file_size(path("s.wav")), 44u + 308700u * 4u);
    // 192 kbit/s for 7 s, give or take the tag and the last frame.
    EXPECT_NEAR(double(std::filesystem::file_size(path("s.mp3"))), 192000.0 / 8 * 7, 3000);
}

TEST_F(SynthTool, StretchAndSoloShapeTheOutput) {
    std::string out;
    ASSERT_EQ(synth(path("song.txt") + " " + path("a.mp3") + " --from 1 --to 2.5 --wav " + path("a.wav"), &out), 0)
        << out;
    // From 1 s to 2.5 s is 1.5 s; at 308700 samples over 7 s, that is 44100 a second, so 66150
    // samples.
    EXPECT_EQ(std::filesystem::file_size(path("a.wav")), 44u + 66150u * 4u);
    ASSERT_EQ(synth(path("song.txt") + " " + path("b.mp3") + " --solo bass --to 4 --wav " + path("b.wav"), &out), 0)
        << out;
    ASSERT_EQ(synth(path("song.txt") + " " + path("c.mp3") + " --solo drums,bass --to 4 --wav " + path("c.wav"), &out),
              0)
        << out;
    // Both runs stop at 4 s, so equal sizes show that solo changes the content but not the length.
    EXPECT_EQ(std::filesystem::file_size(path("b.wav")), std::filesystem::file_size(path("c.wav")));
    std::ifstream b(path("b.wav"), std::ios::binary), c(path("c.wav"), std::ios::binary);
    const std::string bb((std::istreambuf_iterator<char>(b)), {}), cc((std::istreambuf_iterator<char>(c)), {});
    EXPECT_NE(bb, cc);  // the kick is missing from the solo bass
}

TEST_F(SynthTool, BadSongsAndArgumentsAreRefused) {
    std::string out;
    write("bad.txt", "tempo 120\ninstrument x2 synth\n  cutof 200\n");
    // Status 1 marks a song the tool could read but not accept; the message names the file, the
    // line and the misspelt parameter.
    EXPECT_EQ(synth(path("bad.txt") + " " + path("x.mp3"), &out), 1);
    EXPECT_EQ(out, "synth: " + path("bad.txt") + ": line 3: a synth instrument has no parameter 'cutof'\n");
    // A refused song leaves no partial MP3 behind.
    EXPECT_FALSE(std::filesystem::exists(path("x.mp3")));

    // An unreadable song file also gives status 1, with the system's reason in the message.
    EXPECT_EQ(synth(path("missing.txt") + " " + path("x.mp3"), &out), 1);
    EXPECT_EQ(out, "synth: cannot read " + path("missing.txt") + ": No such file or directory\n");

    // Each of these argument errors must exit with status 2, and its message only has to appear
    // somewhere in the output.
    struct Case {
        const char* args;
        const char* message;
    } cases[] = {
        {"", "usage: gltolv-tool synth SONG OUT.mp3"},
        {"SONG", "usage: gltolv-tool synth SONG OUT.mp3"},
        {"SONG x.mp3 extra", "synth: unexpected 'extra'"},
        {"SONG x.mp3 --loud", "synth: unknown option '--loud'"},
        {"SONG x.mp3 --from", "synth: --from needs a value"},
        {"SONG x.mp3 --from soon", "synth: --from needs seconds (a number from 0), not 'soon'"},
        {"SONG x.mp3 --from 3 --to 2", "synth: --from 3.000 --to 2.000 is not a stretch of the song (0 to 7.000 s)"},
        {"SONG x.mp3 --to 9", "is not a stretch of the song"},
        {"SONG x.mp3 --solo lead", "synth: --solo: no channel named 'lead'"},
    };
    for (const auto& c : cases) {
        std::string args = c.args;
        // A leading "SONG" is swapped for the real song path; `rfind` from position 0 matches only
        // a prefix.
        if (args.rfind("SONG", 0) == 0) args.replace(0, 4, path("song.txt"));
        EXPECT_EQ(synth(args, &out), 2) << c.args;
        EXPECT_THAT(out, HasSubstr(c.message)) << c.args;
    }
}
