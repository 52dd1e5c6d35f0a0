// The carry log a scanning copy of the player hands back, and the frame lists of
// --replay-draw: read, then walked.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/carry_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<FrameRange> ranges;
    if (parseFrameRanges(text, ranges)) (void)frameRangesCount(ranges);
    CarryLog log;
    // The walk goes over every frame from the stretch back to 0, as many as the
    // production has: the range is the caller's, so it is kept to a test's size here.
    if (parseCarryLog(text, log) && log.frames.size() < 4096 && log.firstFrame < 65536) {
        const int32_t last = log.firstFrame + int32_t(log.frames.size());
        (void)framesToDraw(log, last / 2, last, 3);
        (void)carryLogText(log);
    }
    return 0;
}
