// End-to-end runs of the real player binary on a small production made here.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/display.h"
#include "platform/png_io.h"
#include "private_x_server.h"
#include "test_support.h"
#include "x11_requests.h"

namespace {
// A one-second production: a clear colour and a blue polygon from 0.5 s on.
const char* ShortTimeline = R"(
title "test"
start 0
end 1
track "back" {
  start 0
  length 1
  layer 0
  effect GL CLEARCOLOR { param R constant 1  param G constant 0  param B constant 0  param A constant 1 }
  effect GL STATE { param NAME text CLEAR  param VALUE constant 3 }
}
track "front" {
  start 0.5
  length 0.5
  layer 1
  effect GL FULLSCREENPOLY { param R constant 0  param G constant 0  param B constant 1  param A constant 1 }
}
)";

// The short timeline with its end moved to `seconds`.
std::string timelineEndingAt(int seconds) {
    std::string timeline = ShortTimeline;
    timeline.replace(timeline.find("end 1"), 5, "end " + std::to_string(seconds));
    return timeline;
}

std::string quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// Builds quoril.dat and quoril.mp3 in a fresh folder; returns it.
std::filesystem::path makeProduction(const std::string& timeline, double musicSeconds,
                                     const std::string& definition = "[MATERIALS]\r\n") {
    auto dir = makeTempDir("player");
    auto stage = dir / "stage";
    std::filesystem::create_directories(stage / "scr");
    std::ofstream(dir / "timeline.tls") << timeline;
    std::ofstream(stage / "scr" / "scriptqr.ini", std::ios::binary) << definition;
    std::string out;
    EXPECT_EQ(runCommand(std::string(GLTOLV_TOOL) + " sqp compile " + quote(dir / "timeline.tls") + " " +
                             quote(stage / "scr" / "script.sqp"),
                         &out),
              0)
        << out;
    EXPECT_EQ(runCommand(std::string(GLTOLV_TOOL) + " pack " + quote(dir / "quoril.dat") + " " + quote(stage), &out), 0)
        << out;
    EXPECT_TRUE(writeSineMp3((dir / "quoril.mp3").string(), musicSeconds, 440, 0.3));
    return dir;
}

// `environment` is put before the command (e.g. "TMPDIR=tmp").
int runPlayer(const std::filesystem::path& dir, const std::string& args, std::string* out, int timeoutSeconds = 60,
              const std::string& environment = "") {
    return runCommand("cd " + quote(dir) + " && " + environment + " GLTOLV_NO_DIALOGS=1 timeout " +
                          std::to_string(timeoutSeconds) + " " + GLTOLV_PLAYER + " " + args,
                      out);
}
}  // namespace

class Player : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ensureDisplay(1024, 768)); }
};

TEST_F(Player, HelpListsTheOptions) {
    std::string out;
    EXPECT_EQ(runCommand(std::string(GLTOLV_PLAYER) + " --help", &out), 0);
    for (const char* opt : {"--window", "--fullscreen", "--sound", "--without-extension", "--snapshot"})
        EXPECT_NE(out.find(opt), std::string::npos) << opt;
    EXPECT_EQ(runCommand(std::string(GLTOLV_PLAYER) + " --window big", &out), 2);
    EXPECT_NE(out.find("--window"), std::string::npos);
}

TEST_F(Player, PlaysToTheEndAndExitsWithStatusZero) {
    auto dir = makeProduction(ShortTimeline, 3.0);
    std::string out;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runPlayer(dir, "--window 320x240 --sound none", &out), 0) << out;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 1.0);  // the music is the clock: one second of production
}

TEST_F(Player, MusicThatEndsBeforeTheEndFrameEndsTheProduction) {
    auto dir = makeProduction(timelineEndingAt(30), 1.0);
    std::string out;
    EXPECT_EQ(runPlayer(dir, "--window 320x240 --sound none", &out, 20), 0) << out;
}

TEST_F(Player, MissingMusicIsFatal) {
    auto dir = makeProduction(ShortTimeline, 1.0);
    std::filesystem::remove(dir / "quoril.mp3");
    std::string out;
    EXPECT_EQ(runPlayer(dir, "--window 320x240 --sound none", &out), 1);
    EXPECT_NE(out.find("Couldn't load quoril.mp3!"), std::string::npos) << out;
}

// A data package that is missing, empty, a folder or not a package is named with
// the folder it was looked for in; the files on disk still play.
TEST_F(Player, ABadDataPackageIsNamedWithItsPlace) {
    const struct {
        const char* name;
        void (*make)(const std::filesystem::path&);
        const char* says;
    } cases[] = {
        {"missing", [](const std::filesystem::path&) {}, "quoril.dat is not in "},
        {"empty", [](const std::filesystem::path& p) { std::ofstream(p).flush(); }, "not a data package"},
        {"folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }, "a folder"},
        {"garbage", [](const std::filesystem::path& p) { std::ofstream(p) << std::string(3000, 'x'); },
         "not a data package"},
    };
    auto dir = makeProduction(ShortTimeline, 1.0);
    // The files on disk are what a production being made plays from.
    ASSERT_EQ(runCommand("cd " + quote(dir) + " && mkdir -p scr && cp stage/scr/* scr/"), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir / "quoril.dat");
        c.make(dir / "quoril.dat");
        std::string out;
        EXPECT_EQ(runPlayer(dir, "--snapshot 10 " + quote(dir / "f.png") + " --window 160x120", &out), 0) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_NE(out.find(std::filesystem::canonical(dir).string()), std::string::npos) << out;
        EXPECT_EQ(out.find("resource \"scr\\script.sqp\": not found"), std::string::npos) << out;
    }
}

TEST_F(Player, SnapshotWritesTheFrameTheTimelineAsksFor) {
    auto dir = makeProduction(ShortTimeline, 3.0);
    struct Case {
        int frame;
        uint8_t r, b;
    } cases[] = {{10, 255, 0}, {45, 0, 255}};
    for (auto c : cases) {
        std::string out;
        auto png = dir / ("frame" + std::to_string(c.frame) + ".png");
        ASSERT_EQ(runPlayer(dir, "--snapshot " + std::to_string(c.frame) + " " + quote(png) + " --window 200x150",
                            &out),
                  0)
            << out;
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        std::string error;
        ASSERT_TRUE(readPng(png.string(), 3, w, h, px, error)) << error;
        EXPECT_EQ(w, 200);
        EXPECT_EQ(h, 150);
        size_t mid = (75 * 200 + 100) * 3;
        EXPECT_EQ(px[mid], c.r) << "frame " << c.frame;
        EXPECT_EQ(px[mid + 1], 0);
        EXPECT_EQ(px[mid + 2], c.b) << "frame " << c.frame;
    }
    std::string out;
    EXPECT_EQ(runPlayer(dir, "--snapshot 500 " + quote(dir / "late.png"), &out), 2);
    EXPECT_NE(out.find("end frame"), std::string::npos);
}

// A player running in the background whose window is found by its process id:
// other tests' players may have windows with the same title on the shared display.
struct BackgroundPlayer {
    std::thread thread;
    int status = -1;
    std::string output;
    std::string pid;
    std::string window;  // X window id, empty when none appeared

    BackgroundPlayer(const std::filesystem::path& dir, const std::string& args) {
        const auto pidFile = dir / "player.pid";
        thread = std::thread([this, dir, args, pidFile] {
            status = runCommand("cd " + quote(dir) + " || exit 9; GLTOLV_NO_DIALOGS=1 " + std::string(GLTOLV_PLAYER) +
                                    " " + args + " & echo $! > " + quote(pidFile) + "; wait $!",
                                &output);
        });
        for (int i = 0; i < 600 && pid.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::ifstream(pidFile) >> pid;
        }
        std::string id;
        if (!pid.empty() &&
            runCommand("timeout 60 xdotool search --sync --all --onlyvisible --pid " + pid + " --name '^glTOLV$'",
                       &id) == 0)
            window = id.substr(0, id.find('\n'));
    }
    // A test that stops early (a failed assertion) still stops its player and its thread.
    ~BackgroundPlayer() {
        if (!thread.joinable()) return;
        if (!pid.empty()) runCommand("kill " + pid + " 2>/dev/null");
        thread.join();
    }
    // Waits for the end; a player that is still running after `seconds` is stopped.
    double join(double seconds) {
        auto start = std::chrono::steady_clock::now();
        std::thread guard([this, seconds] {
            runCommand("timeout " + std::to_string(int(seconds)) + " tail --pid=" + pid + " -f /dev/null; kill " + pid +
                       " 2>/dev/null");
        });
        thread.join();
        guard.join();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

TEST_F(Player, EscapeEndsThePlayer) {
    auto dir = makeProduction(timelineEndingAt(30), 30.0);
    BackgroundPlayer player(dir, "--window 320x240 --sound none");
    // Give the player a moment to finish loading and play.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (!player.window.empty())
        runCommand("xdotool windowfocus --sync " + player.window + " key --window " + player.window + " Escape");
    double seconds = player.join(60);
    ASSERT_FALSE(player.window.empty()) << player.output;
    EXPECT_EQ(player.status, 0) << player.output;
    EXPECT_LT(seconds, 10.0);
}

// On a server that cannot switch modes (the private Xvfb), full screen is a borderless
// window in the full-screen state covering the screen, showing the production drawn at
// the chosen 640x480 and scaled up between black bars; Escape still ends it.
TEST_F(Player, AFullScreenModeTheServerCannotSetPlaysScaledUpInADesktopSizedWindow) {
    // Thirty seconds of red.
    std::string timeline = timelineEndingAt(30);
    timeline.erase(timeline.find("track \"front\""));
    auto dir = makeProduction(timeline, 30.0);
    // Other tests' windows on the shared display would cover parts of the screen.
    PrivateXServer server;
    ASSERT_TRUE(server.up());
    BackgroundPlayer player(dir, "--fullscreen 640x480:32 --sound none 2>&1");
    ASSERT_FALSE(player.window.empty()) << player.output;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const WindowFacts facts = windowFacts(player.window);
    EXPECT_EQ(facts.x, 0);
    EXPECT_EQ(facts.y, 0);
    EXPECT_EQ(facts.width, facts.screenWidth);
    EXPECT_EQ(facts.height, facts.screenHeight);
    EXPECT_NE(std::find(facts.states.begin(), facts.states.end(), "_NET_WM_STATE_FULLSCREEN"), facts.states.end());

    // The picture keeps its 4:3 shape, as large as the screen allows, centred.
    int width = facts.screenWidth, height = facts.screenWidth * 3 / 4;
    if (height > facts.screenHeight) {
        height = facts.screenHeight;
        width = facts.screenHeight * 4 / 3;
    }
    const int left = (facts.screenWidth - width) / 2, top = (facts.screenHeight - height) / 2;
    const std::vector<uint8_t> red{255, 0, 0}, black{0, 0, 0};
    EXPECT_EQ(screenPixel(facts.screenWidth / 2, facts.screenHeight / 2), red);
    EXPECT_EQ(screenPixel(left + 4, top + 4), red);
    EXPECT_EQ(screenPixel(left + width - 5, top + height - 5), red) << player.output;
    if (left >= 4) {
        EXPECT_EQ(screenPixel(left - 4, facts.screenHeight / 2), black);
        EXPECT_EQ(screenPixel(left + width + 3, facts.screenHeight / 2), black);
    }
    if (top >= 4) {
        EXPECT_EQ(screenPixel(facts.screenWidth / 2, top - 4), black);
    }

    runCommand("xdotool key --window " + player.window + " Escape");
    const double seconds = player.join(60);
    EXPECT_EQ(player.status, 0) << player.output;
    EXPECT_LT(seconds, 10.0);
    EXPECT_NE(player.output.find("gltolv: the display cannot switch to 640x480:32"), std::string::npos)
        << player.output;
    EXPECT_NE(player.output.find("playing full screen in a borderless window of " +
                                 std::to_string(facts.screenWidth) + "x" + std::to_string(facts.screenHeight) +
                                 ", drawn at 640x480 and scaled up"),
              std::string::npos)
        << player.output;
}

// A new user's start on such a server: the launcher's defaults (full screen, the
// desktop's mode selected) play full screen at the desktop's size.
TEST_F(Player, TheLaunchersDefaultsPlayFullScreenOnAServerThatCannotSwitchModes) {
    std::string timeline = timelineEndingAt(30);
    timeline.erase(timeline.find("track \"front\""));
    auto dir = makeProduction(timeline, 30.0);
    PrivateXServer server;
    ASSERT_TRUE(server.up());
    // Presses Return in this player's launcher once it is up.
    std::thread starter([dir] {
        std::string pid;
        for (int i = 0; i < 600 && pid.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::ifstream(dir / "player.pid") >> pid;
        }
        if (!pid.empty())
            runCommand("timeout 60 xdotool search --sync --onlyvisible --pid " + pid +
                       " --name '^glTOLV System Launcher$' windowfocus --sync key Return");
    });
    BackgroundPlayer player(dir, "2>&1");
    starter.join();
    ASSERT_FALSE(player.window.empty()) << player.output;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const WindowFacts facts = windowFacts(player.window);
    EXPECT_EQ(facts.width, facts.screenWidth);
    EXPECT_EQ(facts.height, facts.screenHeight);
    EXPECT_NE(std::find(facts.states.begin(), facts.states.end(), "_NET_WM_STATE_FULLSCREEN"), facts.states.end());
    const std::vector<uint8_t> red{255, 0, 0};
    EXPECT_EQ(screenPixel(2, 2), red);
    EXPECT_EQ(screenPixel(facts.screenWidth - 3, facts.screenHeight - 3), red);
    runCommand("xdotool key --window " + player.window + " Escape");
    player.join(60);
    EXPECT_EQ(player.status, 0) << player.output;
    const std::string size = std::to_string(facts.screenWidth) + "x" + std::to_string(facts.screenHeight);
    EXPECT_NE(player.output.find("playing full screen in a borderless window of " + size + "\n"), std::string::npos)
        << player.output;
}

// Loading the scenes is one long step of the toolkit's loop: the player must look for
// Escape and the close button itself. Eighty terrains, each naming its line when it
// starts, take seconds to make; the request comes once the first has started, and the
// player must end without making the last.
TEST_F(Player, QuitRequestsEndTheLoadingOfScenes) {
    std::string definition = "[MATERIALS]\r\n[LODTERRAIN]\r\n";
    for (int i = 0; i < 80; ++i)  // line i + 3; detail level 9 is reported as each starts
        definition += "PARAM=LAND" + std::to_string(i) + ",512,512,1.5,1,1,1,0,9,1,10,10,2,0\r\n";
    const struct {
        const char* what;
        bool (*request)(const std::string& window);
    } requests[] = {
        {"Escape",
         [](const std::string& w) { return runCommand("xdotool key --window " + w + " Escape") == 0; }},
        {"the close button", sendCloseRequest},
    };
    for (const auto& r : requests) {
        SCOPED_TRACE(r.what);
        auto dir = makeProduction(timelineEndingAt(30), 30.0, definition);
        const auto errors = dir / "stderr.txt";
        BackgroundPlayer player(dir, "--window 320x240 --sound none 2>" + quote(errors));
        ASSERT_FALSE(player.window.empty()) << player.output;
        auto said = [&](const std::string& text) {
            std::ifstream f(errors);
            const std::string all{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
            return all.find(text) != std::string::npos;
        };
        for (int i = 0; i < 1200 && !said("scriptqr.ini:3: PARAM"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(said("scriptqr.ini:3: PARAM")) << "loading never reached the terrains";
        EXPECT_TRUE(r.request(player.window));
        player.join(120);
        EXPECT_EQ(player.status, 0) << player.output;
        EXPECT_FALSE(said("scriptqr.ini:82: PARAM")) << "every terrain was made before the request was seen";
    }
}

TEST_F(Player, AHiddenWindowStillPlaysToTheEndOfTheMusic) {
    // The toolkit stops redrawing windows nobody can see; the production must
    // still follow its music and end with it.
    auto dir = makeProduction(timelineEndingAt(30), 3.0);
    BackgroundPlayer player(dir, "--window 320x240 --sound none");
    if (!player.window.empty()) runCommand("xdotool windowunmap --sync " + player.window);
    double seconds = player.join(20);
    ASSERT_FALSE(player.window.empty()) << player.output;
    EXPECT_EQ(player.status, 0) << player.output;
    EXPECT_LT(seconds, 15.0);
}

TEST_F(Player, ExportGivesSixtyFramesPerSecondWithTheMusic) {
    auto dir = makeProduction(timelineEndingAt(4), 4.0);
    std::string out;
    std::filesystem::create_directory(dir / "tmp");
    ASSERT_EQ(runPlayer(dir, "--export clip.mp4 --from 1 --to 3 --window 160x120", &out, 120, "TMPDIR=tmp"), 0)
        << out;
    EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));
    EXPECT_NE(out.find("120/120 frames"), std::string::npos) << out;
    std::string probe;
    ASSERT_EQ(runCommand("ffprobe -v error -count_frames -show_entries stream=codec_type,nb_read_frames,r_frame_rate "
                         "-of csv=p=0 " + quote(dir / "clip.mp4"),
                         &probe),
              0)
        << probe;
    EXPECT_NE(probe.find("video,60/1,120"), std::string::npos) << probe;
    EXPECT_NE(probe.find("audio"), std::string::npos) << probe;

    ASSERT_EQ(runPlayer(dir, "--frames pngs --from 0.5 --to 0.6 --window 160x120", &out, 60), 0) << out;
    int count = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir / "pngs")) count += e.path().extension() == ".png";
    EXPECT_EQ(count, 6);
    EXPECT_TRUE(std::filesystem::exists(dir / "pngs" / "frame_000000.png"));
}

namespace {
// Two seconds whose every frame differs: the clear colour's red ramps up over the
// first second, and the bottom half of the window is blue, so a picture that is
// upside down, late or early by one frame does not match.
const char* RampTimeline = R"(
title "ramp"
start 0
end 2
track "back" {
  start 0
  length 2
  layer 0
  effect GL CLEARCOLOR { param R linear keys 0:0 0.5:1  param G constant 0.5  param B constant 0  param A constant 1 }
  effect GL STATE { param NAME text CLEAR  param VALUE constant 3 }
}
track "half" {
  start 0
  length 2
  layer 1
  effect GL VIEWPORT { param X constant 0  param Y constant 0  param DX constant -1  param DY constant -0.5 }
}
track "front" {
  start 0
  length 2
  layer 2
  effect GL FULLSCREENPOLY { param R constant 0  param G constant 0  param B constant 1  param A constant 1 }
}
)";

constexpr int ClipWidth = 160, ClipHeight = 120;

std::vector<uint8_t> snapshotPixels(const std::filesystem::path& dir, int frame) {
    auto png = dir / ("snap" + std::to_string(frame) + ".png");
    std::string out;
    EXPECT_EQ(runPlayer(dir, "--snapshot " + std::to_string(frame) + " " + quote(png) + " --window 160x120", &out), 0)
        << out;
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    std::string error;
    EXPECT_TRUE(readPng(png.string(), 3, w, h, px, error)) << error;
    return px;
}

// Mean absolute difference of two RGB pictures, in 8-bit levels.
double meanDifference(const uint8_t* a, const std::vector<uint8_t>& b) {
    double sum = 0;
    for (size_t i = 0; i < b.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return b.empty() ? 1e9 : sum / double(b.size());
}

// Mean red of the top half, where the ramp is: the number that tells frames apart.
double topRed(const uint8_t* rgb) {
    double sum = 0;
    for (size_t i = 0; i < size_t(ClipWidth) * ClipHeight / 2; ++i) sum += rgb[i * 3];
    return sum / (double(ClipWidth) * ClipHeight / 2);
}
}  // namespace

TEST_F(Player, ExportedFramesAreTheSnapshotsOfTheSameFrames) {
    auto dir = makeProduction(RampTimeline, 3.0);
    std::string out;
    // Frames 24 to 35: the red ramp moves about four levels a frame there.
    ASSERT_EQ(runPlayer(dir, "--export clip.mp4 --from 0.4 --to 0.6 --window 160x120", &out, 120), 0) << out;
    ASSERT_EQ(runCommand("ffmpeg -hide_banner -loglevel error -y -i " + quote(dir / "clip.mp4") +
                             " -f rawvideo -pix_fmt rgb24 " + quote(dir / "clip.rgb"),
                         &out),
              0)
        << out;
    std::ifstream in(dir / "clip.rgb", std::ios::binary);
    std::vector<uint8_t> video((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t frameBytes = size_t(ClipWidth) * ClipHeight * 3;
    ASSERT_EQ(video.size(), 12 * frameBytes);

    // Each picture is within the encoder's loss of flat colours of its own frame's
    // snapshot, and its ramp red is nearer that frame's than either neighbour's.
    const uint8_t* lastInVideo = video.data() + 11 * frameBytes;
    struct Case {
        const uint8_t* picture;
        int frame;
    } cases[] = {{video.data(), 24}, {lastInVideo, 35}};
    for (auto c : cases) {
        auto own = snapshotPixels(dir, c.frame);
        EXPECT_LT(meanDifference(c.picture, own), 1.5) << c.frame;
        double miss = std::abs(topRed(c.picture) - topRed(own.data()));
        EXPECT_LT(miss, 3.0) << c.frame;
        for (int neighbour : {c.frame - 1, c.frame + 1})
            EXPECT_LT(miss, std::abs(topRed(c.picture) - topRed(snapshotPixels(dir, neighbour).data())))
                << c.frame << " against " << neighbour;
    }
    // The blue half is at the bottom, as in the snapshot.
    const uint8_t* bottom = lastInVideo + (size_t(ClipHeight - 10) * ClipWidth + 80) * 3;
    EXPECT_GT(bottom[2], 200);
}

TEST_F(Player, PngFramesHoldTheSnapshotPixels) {
    auto dir = makeProduction(RampTimeline, 3.0);
    std::string out;
    ASSERT_EQ(runPlayer(dir, "--frames pngs --from 0.4 --to 0.6 --window 160x120", &out, 120), 0) << out;
    int count = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir / "pngs")) count += e.path().extension() == ".png";
    EXPECT_EQ(count, 12);
    struct Case {
        const char* file;
        int frame;
    } cases[] = {{"frame_000000.png", 24}, {"frame_000005.png", 29}, {"frame_000011.png", 35}};
    for (auto c : cases) {
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        std::string error;
        ASSERT_TRUE(readPng((dir / "pngs" / c.file).string(), 3, w, h, px, error)) << error;
        EXPECT_EQ(w, ClipWidth);
        EXPECT_EQ(h, ClipHeight);
        EXPECT_TRUE(px == snapshotPixels(dir, c.frame)) << c.file;
    }
}

TEST_F(Player, AnEncoderThatCannotWriteEndsTheExportWithAnError) {
    // ffmpeg gives up on an output it cannot create; the renderer must not wait
    // forever on a pipe nobody reads.
    auto dir = makeProduction(timelineEndingAt(4), 4.0);
    std::string out;
    // The music goes through a private folder under TMPDIR, gone on this path too.
    std::filesystem::create_directory(dir / "tmp");
    EXPECT_EQ(runPlayer(dir, "--export missing/folder/clip.mp4 --window 160x120", &out, 60, "TMPDIR=tmp"), 1) << out;
    EXPECT_NE(out.find("ffmpeg"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));
}

// Sizes no window can have are refused with the limit, before any server or driver
// sees them (such a size used to crash the driver).
TEST_F(Player, WindowSizesBeyondTheLimitsAreRefused) {
    auto dir = makeProduction(ShortTimeline, 1.0);
    // Without DISPLAY the player makes its own server to fit; with one, the window
    // must fit its screen.
    const struct {
        const char* args;
        const char* environment;
        int status;
        const char* says;
    } cases[] = {
        {"--export x.mp4 --window 99999x99999", "env -u DISPLAY", 2, "larger than X allows (32767 pixels a side)"},
        {"--snapshot 1 x.png --window 40000x100", "", 2, "larger than X allows"},
        {"--export x.mp4 --window 20000x200", "env -u DISPLAY", 1, "larger than the graphics driver draws (at most "},
        {"--export x.mp4 --window 30000x200", "", 2, "does not fit the screen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out;
        EXPECT_EQ(runPlayer(dir, c.args, &out, 60, c.environment), c.status) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
}
