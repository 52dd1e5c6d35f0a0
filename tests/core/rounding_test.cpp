// The engine's one rounding rule, on the halves and at the ends of the range.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/rounding.h"

// Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4; values past the int32 range,
// infinities included, clamp to the nearer end, and NaN gives 0.
TEST(Rounding, HalvesGoToTheEvenNeighbourAndExtremesSaturate) {
    struct Case {
        double in;
        int32_t out;
    };
    // 0.49999999999999994 is the largest double below one half, and adding 0.5 to it rounds to
    // 1.0, which catches a floor(x + 0.5) shortcut.
    const Case cases[] = {
        {0.5, 0},       {1.5, 2},   {2.5, 2},   {-0.5, 0},    {-1.5, -2}, {-2.5, -2},
        {0.6, 1},       {0.4, 0},   {-0.6, -1}, {90.0, 90},   {89.5, 90}, {90.5, 90},
        {3.5, 4},       {-3.5, -4}, {0.49999999999999994, 0}, {-0.49999999999999994, 0},
        {2147483646.5, 2147483646}, {2147483646.6, 2147483647}, {-2147483647.5, -2147483648},
        {1e30, std::numeric_limits<int32_t>::max()}, {-1e30, std::numeric_limits<int32_t>::min()},
        {-std::numeric_limits<double>::infinity(), std::numeric_limits<int32_t>::min()},
        {1e20, std::numeric_limits<int32_t>::max()}, {-1e20, std::numeric_limits<int32_t>::min()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<int32_t>::max()},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(nearest(c.in), c.out) << c.in;
}
