// gltolv-tool live against our link: in this process (frames driven by the
// test while the tool runs) and against a real player started with kem_live.so.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "app/frame.h"
#include "app/live_link.h"
#include "app/shell.h"
#include "live/live_protocol.h"
#include "live_test_support.h"
#include "platform/sound.h"
#include "test_support.h"
#include "timeline/script.h"

namespace {

void writeFile(const std::filesystem::path& path, const std::string& text) {
    // Truncates and rewrites, so each call replaces the whole file as an editor's save would.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The player of LiveSocket (debug mode, frame clock, our link) with the tool
// running beside it.
class LiveTool : public ::testing::Test {
protected:
    void SetUp() override {
        dir = makeTempDir("live-tool");
        ASSERT_TRUE(startLinkedDebugPlayer(dir.string())) << "build kem_live first";
    }
    void TearDown() override { stopLinkedDebugPlayer(); }

    // Runs `gltolv-tool live ARGS` while the player draws frames; `during` runs
    // between frames. Returns the exit status.
    int tool(const std::string& args, std::string& out, const std::function<void()>& during = nullptr) {
        // The tool runs on its own thread because the player lives in this process and answers
        // only inside clockLoop; done is atomic because the main thread polls it while the worker
        // sets it.
        std::atomic<bool> done{false};
        int status = -1;
        // status and out are written by the worker and read only after join.
        std::thread t([&] {
            status = runCommand(std::string(GLTOLV_TOOL) + " live " + args, &out);
            done = true;
        });
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Frames every 5 ms until the tool exits or 60 s pass, with `during` after each frame.
        while (!done && std::chrono::steady_clock::now() < deadline) {
            clockLoop();
            if (during) during();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        t.join();
        return status;
    }

    std::filesystem::path dir;
};

}  // namespace

TEST_F(LiveTool, DrivesThePlayPosition) {
    struct Case {
        const char* args;
        const char* answer;
        int32_t musicMs;  // after the request
    };
    // Positions go by 40 ms units: 12.5 s is 312.5 units, so 312 units, 12480 ms; frame 750, 12500
    // ms, lands on the same place. A goto while held moves the held position; after run the frame
    // clock has not advanced, so status still shows 3000 with held=no.
    const Case cases[] = {
        {"goto 12.5", "moving to 12.480 s", 12480},  // 40 ms units
        {"goto 750f", "moving to 12.480 s", 12480},  // frame 750 is 12500 ms
        {"hold", "held at 12.480 s", 12480},
        {"goto 3", "held at 3.000 s", 3000},
        {"run", "running", 3000},
        {"status", "position_ms=3000 held=no held_at_ms=3000 pushed=0 reloaded=0 pending=no", 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out;
        EXPECT_EQ(tool(c.args, out), 0) << out;
        EXPECT_EQ(out, std::string(c.answer) + "\n");
        // One more frame after the tool exits, then the music position is read.
        clockLoop();
        EXPECT_EQ(soundStreamGetTime(), c.musicMs);
    }
}

TEST_F(LiveTool, PushesScriptsAndSourceAndRefusesBrokenOnes) {
    writeFile(dir / "a.tls", testScriptSource("FROM SOURCE"));
    // An upper-case .SQP extension is still taken as a compiled script.
    writeFile(dir / "b.SQP", testScript("FROM BINARY", 30));
    std::vector<uint8_t> cut = testScript("CUT");
    // Five bytes short of a whole script.
    cut.resize(cut.size() - 5);
    writeFile(dir / "cut.sqp", cut);
    writeFile(dir / "bad.tls", "title \"X\"\nstart zero\n");
    // Pushed by mistake: an empty file, random bytes, a source of nothing but a comment.
    writeFile(dir / "empty.sqp", std::vector<uint8_t>{});
    std::vector<uint8_t> noise(300);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 2654435761u >> 13 & 0xFE);  // even: never CR
    writeFile(dir / "noise.sqp", noise);
    writeFile(dir / "comment.tls", "# nothing yet\n");
    struct Case {
        std::string file;
        int status;
        std::string expected;  // the script title afterwards, or part of the error
    };
    const Case cases[] = {
        {"a.tls", 0, "FROM SOURCE"},
        {"b.SQP", 0, "FROM BINARY"},
        {"cut.sqp", 1, "cut short"},
        {"empty.sqp", 1, "empty.sqp: it is empty: no bytes, so no timeline script; not pushed"},
        {"noise.sqp", 1, "noise.sqp: it is not a timeline script: its 300 bytes do not begin with a script's header"},
        {"comment.tls", 1, "comment.tls: the source is empty"},
        {"bad.tls", 1, "bad.tls:2"},
        {"missing.tls", 1, "cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Reset before each push, so a refused push is seen by the title staying KEEP.
        MainScript.title = "KEEP";
        std::string out;
        int status = tool("push " + (dir / c.file).string(), out);
        EXPECT_EQ(status, c.status) << out;
        // An accepted script is reloaded in this frame.
        clockLoop();
        if (c.status == 0) {
            EXPECT_NE(out.find("bytes queued for the next frame"), std::string::npos) << out;
            EXPECT_EQ(MainScript.title, c.expected);
        } else {
            EXPECT_NE(out.find(c.expected), std::string::npos) << out;
            EXPECT_EQ(MainScript.title, "KEEP");
        }
    }
}

TEST_F(LiveTool, WatchPushesTheFileAndEverySave) {
    const std::filesystem::path src = dir / "watched.tls";
    writeFile(src, testScriptSource("FIRST"));
    bool rewritten = false;
    std::string out;
    // --pushes 2 makes the tool exit after two pushes: the first file, then the mended save.
    int status = tool("watch " + src.string() + " --pushes 2", out, [&] {
        // The title FIRST shows the first push was reloaded; only then is the file rewritten, and
        // only once.
        if (!rewritten && MainScript.title == "FIRST") {
            rewritten = true;
            // A save that first breaks the file, then mends it: only the mended
            // version is pushed.
            writeFile(src, "title \"BROKEN\"\nstart x\n");
            // The tool's frame loop waits while this callback runs, so frames are driven here for
            // a while, letting the watcher see and report the broken save before it is mended.
            for (int i = 0; i < 100; ++i) {
                clockLoop();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            writeFile(src, testScriptSource("SECOND"));
        }
    });
    EXPECT_EQ(status, 0) << out;
    EXPECT_TRUE(rewritten);
    // One last frame takes the second push.
    clockLoop();
    EXPECT_EQ(MainScript.title, "SECOND");
    // The broken save was reported by file and line, yet never pushed.
    EXPECT_NE(out.find("watched.tls:2"), std::string::npos) << out;
}

TEST_F(LiveTool, ErrorsOfTheCommandLineAndTheConnection) {
    struct Case {
        std::string args;
        int status;
        const char* message;
    };
    // Exit status 2 for command-line mistakes, 1 for files and connections; the 2147483.647 s
    // limit is the largest int32 count of milliseconds.
    const Case cases[] = {
        {"", 2, "which request?"},
        {"goto -1", 2, "'-1' is negative"},
        {"goto soon", 2, "'soon' is not a time"},
        {"goto 2.5f", 2, "'2.5f' is not a whole frame"},
        {"goto 9999999", 2, "'9999999' is too far: the link reaches 2147483.647 s"},
        {"goto 1 2", 2, "goto takes one time"},
        {"watch " + (dir / "not-there.tls").string(), 1, "does not exist (--wait waits for it to appear)"},
        {"watch " + dir.string(), 1, "is a folder, not a file"},
        {"status now", 2, "takes no operand"},
        {"fly", 2, "unknown request 'fly'"},
        {"--pushes 0 watch x", 2, "--pushes"},
        {"--socket " + (dir / "nobody-here.sock").string() + " status", 1, "no player listens"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out;
        // No frames run here; each case fails before an answer from the player would be needed.
        EXPECT_EQ(runCommand(std::string(GLTOLV_TOOL) + " live " + c.args, &out), c.status) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
    // A player that does not read the link (loading, or normal mode) times out.
    std::string out;
    // No frames run during this call, so the in-process player never reads the link and the tool
    // gives up after 0.3 s.
    EXPECT_EQ(runCommand(std::string(GLTOLV_TOOL) + " live --timeout 0.3 status", &out), 1);
    EXPECT_NE(out.find("no answer from the player within 0.3 s"), std::string::npos) << out;
}

TEST(LivePlayer, ARunningPlayerIsDrivenByTheTool) {
    // The real player in development mode, on a private display, with kem_live.so
    // found through the library path and no production but its music.
    std::filesystem::path work = makeTempDir("live-player");
    std::filesystem::path runtime = work / "run";
    std::filesystem::create_directory(runtime);
    chmod(runtime.c_str(), 0700);
    // The music the player loads from its working directory.
    ASSERT_TRUE(writeSineMp3((work / "quoril.mp3").string(), 30, 440, 0.2));
    writeFile(work / "show.tls", testScriptSource("SHOW", 25));
    // The same runtime directory goes in front of each tool command, so the tool finds the
    // player's socket.
    std::string env = "XDG_RUNTIME_DIR=" + runtime.string() + " ";
    std::string tool = env + GLTOLV_TOOL + " live ";

    pid_t pid = fork();
    if (pid == 0) {
        // The player looks for quoril.mp3 in its working directory, as the other LivePlayer test's
        // error shows.
        if (chdir(work.c_str()) != 0) _exit(127);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        // LD_LIBRARY_PATH points at the built libraries so the player finds kem_live.so.
        setenv("LD_LIBRARY_PATH", liveLibraryDir().c_str(), 1);
        unsetenv("DISPLAY");
        unsetenv(LiveSocketEnv);
        // --debug yes answers the development-mode question, which without a display nobody else
        // could.
        execl(GLTOLV_PLAYER, GLTOLV_PLAYER, "--debug", "yes", "--sound", "none", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    auto stopPlayer = [&] {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    };
    // Wait until the player reads the link.
    std::string out;
    bool up = false;
    // Up to 60 attempts, each a status with a 1 s timeout and a 250 ms pause, until the player
    // reads the link.
    for (int i = 0; i < 60 && !up; ++i) {
        up = runCommand(tool + "--timeout 1 status", &out) == 0;
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    // The player is stopped before the assertion, since a failed ASSERT returns at once and would
    // leave it running.
    if (!up) stopPlayer();
    ASSERT_TRUE(up) << out;

    EXPECT_EQ(runCommand(tool + "push " + (work / "show.tls").string(), &out), 0) << out;
    EXPECT_EQ(runCommand(tool + "goto 10", &out), 0) << out;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(runCommand(tool + "status", &out), 0) << out;
    int position = -1;
    unsigned reloaded = 0;
    // %*s, %*d and %*u skip fields, so only position_ms and reloaded are stored.
    std::sscanf(out.c_str(), "position_ms=%d held=%*s held_at_ms=%*d pushed=%*u reloaded=%u", &position, &reloaded);
    EXPECT_EQ(reloaded, 1u) << out;
    // Moved to 10 s and playing on from there in real time.
    EXPECT_GE(position, 10000) << out;
    EXPECT_LT(position, 15000) << out;

    EXPECT_EQ(runCommand(tool + "hold", &out), 0) << out;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(runCommand(tool + "status", &out), 0) << out;
    int heldPosition = -1;
    std::sscanf(out.c_str(), "position_ms=%d", &heldPosition);
    EXPECT_NE(out.find("held=yes"), std::string::npos) << out;
    // Read about 500 ms after the hold, the position stays within a second of the earlier reading
    // instead of running on.
    EXPECT_GE(heldPosition, position) << out;
    EXPECT_LT(heldPosition, position + 1000) << out;

    int status = 0;
    // WNOHANG gives 0 while the child still runs, so the player lived through every request.
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the player ended";
    stopPlayer();
}

TEST(LivePlayer, TheQuestionIsAnsweredByTheOptionWithoutADisplay) {
    // No music here, so a player in normal mode ends right after the question.
    std::filesystem::path work = makeTempDir("live-ask");
    std::filesystem::path runtime = work / "run";
    std::filesystem::create_directory(runtime);
    chmod(runtime.c_str(), 0700);
    // env -u DISPLAY removes the display, and timeout 60 ends a player that does not exit on its
    // own.
    std::string run = "cd " + work.string() + " && env -u DISPLAY XDG_RUNTIME_DIR=" + runtime.string() +
                      " LD_LIBRARY_PATH=" + liveLibraryDir() + " timeout 60 " + GLTOLV_PLAYER + " --sound none ";
    struct Case {
        const char* options;
        const char* expected;  // on standard error
        const char* absent;
    };
    // Without options the player asks the development-mode question, which nobody can answer
    // without a display; --debug no skips the question.
    const Case cases[] = {
        {"", "without a display nobody can answer the development-mode question", "KEM (question)"},
        {"--debug no", "Couldn't load quoril.mp3!", "development-mode question"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        std::string out;
        // Exit status 1 in both cases because quoril.mp3 is missing; the listening message shows
        // the link started before that.
        EXPECT_EQ(runCommand(run + c.options, &out), 1) << out;
        EXPECT_NE(out.find("kem_live: listening for the editor"), std::string::npos) << out;
        EXPECT_NE(out.find(c.expected), std::string::npos) << out;
        EXPECT_NE(out.find("Couldn't load quoril.mp3!"), std::string::npos) << out;
        EXPECT_EQ(out.find(c.absent), std::string::npos) << out;
    }
}
