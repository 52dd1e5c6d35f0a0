// The display modes from XRandR, their texts in the launcher and for game mode,
// and the full-screen failure message.
#include <gtest/gtest.h>

#include <GL/freeglut.h>
#include <X11/Xlib.h>

#include <algorithm>

#include "app/display.h"
#include "platform/display.h"
#include "platform/display_modes.h"

TEST(DisplayModes, TextsForTheListAndTheGameMode) {
    struct Case {
        DisplayMode mode;
        const char* listText;
        const char* gameModeText;
    };
    const Case cases[] = {
        {{1024, 768, 16}, "1024x768 / 16", "1024x768:16"},
        {{800, 600, 32}, "800x600 / 32", "800x600:32"},
        {{1920, 1200, 24}, "1920x1200 / 24", "1920x1200:24"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(displayModeText(c.mode.width, c.mode.height, c.mode.bits), c.listText);
        EXPECT_EQ(gameModeText(c.mode.width, c.mode.height, c.mode.bits), c.gameModeText);
    }
}

TEST(DisplayModes, TheServerListsItsModesWithTheCurrentOneAmongThem) {
    ASSERT_TRUE(ensureDisplay(1280, 1024));
    std::vector<DisplayMode> modes = listDisplayModes();
    DisplayMode current = currentDisplayMode();
    ASSERT_FALSE(modes.empty());
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    int s = DefaultScreen(dpy);
    // One output covering the screen on the test servers.
    EXPECT_EQ(current.width, DisplayWidth(dpy, s));
    EXPECT_EQ(current.height, DisplayHeight(dpy, s));
    // 24-bit colour is stored in 32 bits per pixel, as the modes' bits count it.
    if (DefaultDepth(dpy, s) == 24) {
        EXPECT_EQ(current.bits, 32);
    }
    XCloseDisplay(dpy);
    for (const DisplayMode& m : modes) {
        EXPECT_GT(m.width, 0);
        EXPECT_GT(m.height, 0);
        EXPECT_EQ(m.bits, current.bits);
    }
    EXPECT_NE(std::find(modes.begin(), modes.end(), current), modes.end());
}

TEST(DisplayModes, UnsupportedFullScreenModeEndsWithTheMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_TRUE(ensureDisplay(1280, 1024));
    EXPECT_EXIT(
        {
            initToolkit(nullptr, nullptr);
            createDisplay(1234, 777, 32, true, GLUT_STENCIL);
        },
        ::testing::ExitedWithCode(1),
        "1234x777:32 \\(warning\\): This fullscreen mode is not supported by your video card.\n"
        "Please choose another mode in the Settings Screen.");
}
