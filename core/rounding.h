// The one rounding rule of the engine: to the nearest integer, exact halves to
// the even neighbour. Every conversion of seconds, milliseconds or parameter
// values to whole numbers goes through it.
#pragma once
#include <cstdint>

// Saturates at the int32 range; NaN gives 0. Computed without the floating-point
// environment (the rounding mode) and without a library call: it runs many times
// per frame.
inline int32_t nearest(double x) {
    if (x != x) return 0;
    if (x >= 2147483647.0) return INT32_MAX;
    if (x <= -2147483648.0) return INT32_MIN;
    int64_t i = static_cast<int64_t>(x);          // towards zero
    double fraction = x - static_cast<double>(i);  // exact: |x| < 2^31
    if (fraction > 0.5 || (fraction == 0.5 && (i & 1))) ++i;
    else if (fraction < -0.5 || (fraction == -0.5 && (i & 1))) --i;
    return static_cast<int32_t>(i);
}
