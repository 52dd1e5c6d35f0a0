// Where the player finds its production: the working directory, then the folder it is
// installed in (share/gltolv beside its bin/), or the one --data names; and a start
// without a display whose standard error holds only our own lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/display.h"
#include "platform/png_io.h"
#include "test_production.h"

namespace fs = std::filesystem;

namespace {
// A production that clears the screen to one colour for a second.
std::string colourTimeline(int r, int g, int b) {
    std::ostringstream t;
    t << "title \"colour\"\nstart 0\nend 1\ntrack \"back\" {\n  start 0\n  length 1\n  layer 0\n"
      << "  effect GL CLEARCOLOR { param R constant " << r << "  param G constant " << g << "  param B constant " << b
      << "  param A constant 1 }\n"
      << "  effect GL STATE { param NAME text CLEAR  param VALUE constant 3 }\n}\n";
    return t.str();
}

// quoril.dat and quoril.mp3 of a one-colour production in `dir` (the stage beside them).
void makeColourProduction(const fs::path& dir, int r, int g, int b) {
    const std::string problem = buildTestProduction(dir, {}, colourTimeline(r, g, b), "[MATERIALS]\r\n", 2.0);
    ASSERT_EQ(problem, "");
    fs::remove_all(dir / "stage");
}

// The colour at the middle of a snapshot.
std::string middleColour(const fs::path& png) {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    std::string error;
    if (!readPng(png.string(), 3, w, h, px, error)) return error;
    const size_t at = (size_t(h / 2) * size_t(w) + size_t(w / 2)) * 3;
    return std::to_string(px[at]) + "," + std::to_string(px[at + 1]) + "," + std::to_string(px[at + 2]);
}

// A copy of the player installed under `prefix` (prefix/bin/gltolv).
fs::path installPlayer(const fs::path& prefix) {
    fs::create_directories(prefix / "bin");
    fs::copy_file(GLTOLV_PLAYER, prefix / "bin" / "gltolv", fs::copy_options::overwrite_existing);
    return prefix / "bin" / "gltolv";
}
}  // namespace

class DataPlaces : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ensureDisplay(1024, 768)); }
};

TEST_F(DataPlaces, TheWorkingDirectoryComesFirstThenTheInstalledFolderAndDataChooses) {
    const fs::path root = makeTempDir("data-places");
    const fs::path player = installPlayer(root / "prefix");
    makeColourProduction(root / "prefix" / "share" / "gltolv", 1, 0, 0);  // installed: red
    makeColourProduction(root / "own", 0, 1, 0);                           // a working directory's: green
    makeColourProduction(root / "chosen", 0, 0, 1);                        // named by --data: blue
    fs::create_directories(root / "empty");
    const struct {
        const char* name;
        fs::path workingDirectory;
        std::string options;
        const char* colour;
    } cases[] = {
        {"an empty folder plays the installed production", root / "empty", "", "255,0,0"},
        {"the working directory's own production wins", root / "own", "", "0,255,0"},
        {"--data names the folder", root / "own", "--data " + shellQuote(root / "chosen"), "0,0,255"},
        {"a relative --data is read from the working directory", root, "--data chosen", "0,0,255"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path png = root / "shot.png";
        fs::remove(png);
        std::string out;
        ASSERT_EQ(runCommand("cd " + shellQuote(c.workingDirectory) + " && GLTOLV_NO_DIALOGS=1 timeout 60 " +
                                 shellQuote(player) + " --snapshot 10 " + shellQuote(png) + " --window 160x120 " +
                                 c.options,
                             &out),
                  0)
            << out;
        EXPECT_EQ(middleColour(png), c.colour) << out;
        EXPECT_EQ(out.find("quoril"), std::string::npos) << "no message about the data: " << out;
    }
    EXPECT_EQ(fs::directory_iterator(root / "empty"), fs::directory_iterator()) << "nothing written where it ran";
}

TEST_F(DataPlaces, WhenNothingIsFoundTheMessageNamesEveryPlaceTried) {
    const fs::path root = makeTempDir("data-none");
    const fs::path player = installPlayer(root / "prefix");
    fs::create_directories(root / "empty");
    std::string out;
    EXPECT_EQ(runCommand("cd " + shellQuote(root / "empty") + " && GLTOLV_NO_DIALOGS=1 timeout 60 " +
                             shellQuote(player) + " --window 160x120 --sound none",
                         &out),
              1);
    EXPECT_NE(out.find("neither quoril.dat nor quoril.mp3 is in " + fs::canonical(root / "empty").string() +
                       " (the working directory) or " + (root / "prefix" / "share" / "gltolv").string() +
                       " (where the programs are installed)"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Couldn't load quoril.mp3!"), std::string::npos) << out;

    // A folder --data names must be one.
    EXPECT_EQ(runCommand("cd " + shellQuote(root / "empty") + " && timeout 60 " + shellQuote(player) +
                             " --window 160x120 --data " + shellQuote(root / "absent"),
                         &out),
              2);
    EXPECT_NE(out.find("--data " + (root / "absent").string() + " is not a folder"), std::string::npos) << out;
    // One that holds nothing is the only place named.
    EXPECT_EQ(runCommand("cd " + shellQuote(root) + " && GLTOLV_NO_DIALOGS=1 timeout 60 " + shellQuote(player) +
                             " --window 160x120 --sound none --data empty",
                         &out),
              1);
    EXPECT_NE(out.find("is in empty (given with --data); only files on disk"), std::string::npos) << out;
}

TEST_F(DataPlaces, AStartWithoutADisplayAndTheDefaultSoundSpeaksOnlyInOurLines) {
    // Played in real time without a display (a private X server) and with the
    // default sound choice, which on a machine without a sound card is where the
    // sound library's back ends would speak for themselves.
    const fs::path dir = makeTempDir("quiet-start");
    makeColourProduction(dir, 0, 0, 0);
    std::string out;
    ASSERT_EQ(runCommand("cd " + shellQuote(dir) + " && env -u DISPLAY GLTOLV_NO_DIALOGS=1 timeout 60 " +
                             GLTOLV_PLAYER + " --window 320x240 2>stderr.txt >stdout.txt"),
              0);
    std::ifstream err(dir / "stderr.txt");
    std::string line;
    int soundLines = 0;
    while (std::getline(err, line)) {
        const bool ours = line.rfind("gltolv: ", 0) == 0 || line.rfind("sound: ", 0) == 0 ||
                          line.rfind("display: ", 0) == 0;
        EXPECT_TRUE(ours) << "a line that is not ours: " << line;
        soundLines += line.rfind("sound: ", 0) == 0;
    }
    EXPECT_LE(soundLines, 1);
}

TEST_F(DataPlaces, ToolsWithoutAFolderReadTheInstalledProductionWhenTheWorkingDirectoryHasNone) {
    const fs::path root = makeTempDir("data-tool");
    fs::create_directories(root / "prefix" / "bin");
    const fs::path tool = root / "prefix" / "bin" / "gltolv-tool";
    fs::copy_file(GLTOLV_TOOL, tool);
    fs::create_directories(root / "empty");
    const std::string check = "cd " + shellQuote(root / "empty") + " && timeout 60 " + shellQuote(tool) + " check";
    const std::string missing = "scr\\scriptqr.ini: is not in quoril.dat or on disk";
    std::string out;
    EXPECT_NE(runCommand(check, &out), 0);
    EXPECT_NE(out.find(missing), std::string::npos) << out;

    makeColourProduction(root / "prefix" / "share" / "gltolv", 0, 1, 0);
    runCommand(check, &out);
    EXPECT_EQ(out.find(missing), std::string::npos) << out;
    EXPECT_NE(out.find("check: 0 error(s)"), std::string::npos) << out;
}
