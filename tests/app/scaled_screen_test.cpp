// Where the scaled-up picture lands in a desktop-sized window.
#include <gtest/gtest.h>

#include "app/scaled_screen.h"

// The scale is the smaller of the two window-to-picture ratios, and the leftover space is halved
// and rounded down. For 640x480 in 1920x1200, the scale is min(3, 2.5) = 2.5, giving 1600x1200 at
// x = 160; a 1921-wide window leaves 321, which still gives 160.
TEST(ScaledScreen, ThePictureKeepsItsShapeAsLargeAsTheWindowAllowsCentred) {
    const struct {
        const char* name;
        int32_t drawWidth, drawHeight, windowWidth, windowHeight;
        ScaledPlace place;
    } cases[] = {
        {"4:3 on 16:10: bars left and right", 640, 480, 1920, 1200, {160, 0, 1600, 1200}},
        {"4:3 on 5:4: bars above and below", 800, 600, 1280, 1024, {0, 32, 1280, 960}},
        {"the same shape fills the window", 800, 600, 1600, 1200, {0, 0, 1600, 1200}},
        {"an odd remainder rounds down", 640, 480, 1921, 1200, {160, 0, 1600, 1200}},
        {"no size, no place", 0, 480, 1920, 1200, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScaledPlace p = scaledPlace(c.drawWidth, c.drawHeight, c.windowWidth, c.windowHeight);
        EXPECT_EQ(p.x, c.place.x);
        EXPECT_EQ(p.y, c.place.y);
        EXPECT_EQ(p.width, c.place.width);
        EXPECT_EQ(p.height, c.place.height);
    }
}
