// The display modes from XRandR, their texts in the launcher and for game mode,
// and full screen in a desktop-sized window where no mode can be set.
#include <gtest/gtest.h>

#include <GL/freeglut.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/display.h"
#include "app/gl_setup.h"
#include "core/graphics.h"
#include "platform/display.h"
#include "platform/display_modes.h"
#include "private_x_server.h"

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

TEST(DisplayModes, AModeTheServerCannotSetPlaysInADesktopSizedWindowDrawnAtTheChosenSize) {
    // The private server cannot switch modes. The window covers the screen, while
    // everything that draws sees the chosen size.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A screen-sized window would cover other tests' windows on the shared display.
    PrivateXServer server;
    ASSERT_TRUE(server.up());
    const DisplayMode desktop = currentDisplayMode();
    const std::string line = "gltolv: the display cannot switch to 1234x777:32[^\n]*; playing full screen in a "
                             "borderless window of " +
                             std::to_string(desktop.width) + "x" + std::to_string(desktop.height) +
                             ", drawn at 1234x777 and scaled up\n";
    EXPECT_EXIT(
        {
            initToolkit(nullptr, nullptr);
            createDisplay(1234, 777, 32, true, GLUT_STENCIL);
            setFixedState();
            glutDisplayFunc([] {});
            for (int i = 0; i < 20; ++i) glutMainLoopEvent();
            const bool covers = glutGet(GLUT_WINDOW_WIDTH) == desktop.width &&
                                glutGet(GLUT_WINDOW_HEIGHT) == desktop.height;
            const bool drawsAtChosenSize = windowWidth() == 1234 && windowHeight() == 777;
            std::exit(covers && drawsAtChosenSize && !LauncherSettings.windowed ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), line);
}

TEST(DisplayModes, FullScreenWithoutAChosenModeTakesTheDesktopsSize) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PrivateXServer server;
    ASSERT_TRUE(server.up());
    const DisplayMode desktop = currentDisplayMode();
    EXPECT_EXIT(
        {
            initToolkit(nullptr, nullptr);
            createDisplay(0, 0, 0, true, GLUT_STENCIL);
            setFixedState();
            glutDisplayFunc([] {});
            for (int i = 0; i < 20; ++i) glutMainLoopEvent();
            std::exit(windowWidth() == desktop.width && windowHeight() == desktop.height ? 0 : 3);
        },
        ::testing::ExitedWithCode(0),
        "gltolv: no full-screen mode was chosen; playing full screen in a borderless window of " +
            std::to_string(desktop.width) + "x" + std::to_string(desktop.height) + "\n");
}
