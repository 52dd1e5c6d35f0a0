// The window sizes the player refuses before any server or driver sees them.
#include <gtest/gtest.h>

#include "app/display.h"

TEST(WindowLimits, SizesBeyondXTheDriverOrTheScreenAreRefusedWithTheLimit) {
    // Left at its defaults, only the X protocol's limit of 32767 pixels a side applies.
    WindowLimits privateServer;  // no screen bound, the X protocol's viewport
    WindowLimits driver;
    driver.viewportWidth = driver.viewportHeight = 16384;
    WindowLimits desktop = driver;
    desktop.screenWidth = 1920;
    desktop.screenHeight = 1080;
    const struct {
        int32_t w, h;
        const WindowLimits* limits;
        const char* says;  // "" when the size is fine
    } cases[] = {
        {640, 480, &desktop, ""},
        {1920, 1080, &desktop, ""},
        {1921, 1080, &desktop, "a window of 1921x1080 does not fit the screen (1920x1080)"},
        {1920, 1081, &desktop, "a window of 1920x1081 does not fit the screen (1920x1080)"},
        {16384, 16384, &driver, ""},
        {16385, 10, &driver, "a window of 16385x10 is larger than the graphics driver draws (at most 16384x16384)"},
        {32767, 32767, &privateServer, ""},
        {32768, 1, &privateServer, "a window of 32768x1 is larger than X allows (32767 pixels a side)"},
        {99999, 99999, &desktop, "a window of 99999x99999 is larger than X allows (32767 pixels a side)"},
    };
    // A size equal to a limit is accepted. The X limit is checked first, so 99999x99999 on the
    // desktop reports X rather than the screen.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // An empty string means the size is allowed.
        EXPECT_EQ(windowSizeProblem(c.w, c.h, *c.limits), c.says);
    }
}
