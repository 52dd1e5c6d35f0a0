// The player's side of the live link with stand-in libraries: which libraries
// make the link active, the neutral answers, and what SETFRAME answers do to
// the music position in the debug-mode clock.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "app/frame.h"
#include "app/live_link.h"
#include "app/shell.h"
#include "core/clock.h"
#include "live_test_support.h"
#include "platform/sound.h"
#include "timeline/script.h"

namespace {

int32_t callCount(const std::string& library, const char* counter) {
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return -1;
    auto fn = reinterpret_cast<int32_t (*)()>(dlsym(handle, counter));
    int32_t n = fn ? fn() : -1;
    dlclose(handle);
    return n;
}

// Debug mode on the frame clock with a script long enough not to loop.
class DebugClock : public ::testing::Test {
protected:
    void SetUp() override {
        resetShellState();
        liveLinkReset();
        soundSetFrameClock(true);
        MainScript = TimelineScript{};
        MainScript.startFrame = 0;
        MainScript.endFrame = 60 * 600;
        DebugMode = true;
    }
    void TearDown() override {
        liveLinkReset();
        soundSetFrameClock(false);
        DebugMode = false;
    }
};

}  // namespace

TEST(LiveLink, InactiveLinksGiveTheNeutralAnswers) {
    struct Case {
        const char* library;
        int32_t expectedStartSockCalls;  // -1: library absent
    };
    const Case cases[] = {
        {"no-such-library-kem_live.so", -1},
        {"kem_test_four_exports.so", 0},  // STARTSOCK is never called
        {"kem_test_startsock_two.so", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        std::string path = std::string(c.expectedStartSockCalls < 0 ? "" : liveLibraryDir()) + c.library;
        liveLinkReset();
        EXPECT_FALSE(liveLinkStart(path.c_str()));
        EXPECT_FALSE(liveLinkActive());
        EXPECT_EQ(callCount(path, "kemTestStartSockCalls"), c.expectedStartSockCalls);
        EXPECT_FALSE(liveLinkReloadReady());
        EXPECT_EQ(liveLinkScriptAddress(), nullptr);
        EXPECT_EQ(liveLinkScriptLength(), -1);
        for (int32_t q : {0, 7, 250, 100000}) EXPECT_EQ(liveLinkSetFrame(q), q);
        if (c.expectedStartSockCalls >= 0) {
            EXPECT_EQ(callCount(path, "kemTestSetFrameCalls"), 0);
        }
    }
}

TEST_F(DebugClock, SetFrameAnswersMoveTheMusic) {
    struct Case {
        const char* library;
        int32_t startMs;
        int32_t expectedMs;  // music position after one clock step
    };
    const Case cases[] = {
        {"kem_test_setframe_250.so", 1234, 10000},
        {"kem_test_setframe_250.so", 10000, 10000},  // already there: not moved
        {"kem_test_setframe_echo.so", 1234, 1234},   // the argument back: never moved
        {"kem_test_setframe_echo.so", 39, 39},
        {"kem_test_setframe_negative.so", 5000, 0},  // no position before the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.library) + " from " + std::to_string(c.startMs));
        liveLinkReset();
        ASSERT_TRUE(liveLinkStart((liveLibraryDir() + c.library).c_str()));
        soundSetClockMs(c.startMs);
        CurrentFrame = PreviousFrame = 0;
        int32_t p = clockLoop();
        EXPECT_EQ(p, c.expectedMs);
        EXPECT_EQ(soundStreamGetTime(), c.expectedMs);
        EXPECT_EQ(CurrentFrame, msToFrame(c.expectedMs) > MainScript.endFrame ? MainScript.startFrame
                                                                                : msToFrame(c.expectedMs));
    }
}

TEST_F(DebugClock, AHostileLibraryCannotBreakThePlayer) {
    ASSERT_TRUE(liveLinkStart((liveLibraryDir() + "kem_test_hostile.so").c_str()));
    // A SETFRAME answer whose milliseconds overflow int32 is clamped to the last
    // position that fits.
    EXPECT_EQ(liveLinkSetFrame(5), 2147483647 / 40);
    // RELOAD claims a script, SCRIPTADDR gives none, SCRIPTLEN a length: the
    // reload reads nothing, and the running script stays.
    MainScript.title = "BEFORE";
    soundSetClockMs(0);
    testing::internal::CaptureStderr();
    clockLoop();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(MainScript.title, "BEFORE");
    EXPECT_NE(err.find("keeping the running script"), std::string::npos) << err;
}

TEST_F(DebugClock, NormalModeNeverPollsTheLink) {
    const std::string path = liveLibraryDir() + "kem_test_setframe_250.so";
    ASSERT_TRUE(liveLinkStart(path.c_str()));
    int32_t before = callCount(path, "kemTestSetFrameCalls");
    DebugMode = false;
    soundSetClockMs(2000);
    CurrentFrame = PreviousFrame = 0;
    EXPECT_EQ(clockLoop(), 2000);
    EXPECT_EQ(callCount(path, "kemTestSetFrameCalls"), before);
}
