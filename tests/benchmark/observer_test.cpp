// The interpreter's observer, which --fill counts with: one call before and one after
// every handler, on the main pass only.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/graphics.h"
#include "gl_pass_fixture.h"
#include "script_builders.h"
#include "test_support.h"
#include "timeline/gl_commands.h"
#include "timeline/interpreter.h"

namespace {
using benchtest::H;
using benchtest::poly;
using benchtest::state;
using benchtest::W;

// What the observer saw, as "before GL STATE@3" and "after GL STATE@3" (the track's layer).
struct Log {
    std::vector<std::string> lines;
};

void record(Log& log, const char* when, const EffectCall& call) {
    log.lines.push_back(std::string(when) + " " + call.effect->type + " " + call.effect->command + "@" +
                        std::to_string(call.track->layer) + " t" + std::to_string(call.localTime));
}
}  // namespace

class Observer : public benchtest::GlPass {};

TEST_F(Observer, SeesEveryHandlerCallInDrawingOrderAndNotTheNestedPass) {
    TimelineScript script;
    script.endFrame = 100;
    script.tracks = {
        trackOn(5, 0, 100, {state("BLEND", 0), poly(1)}),
        trackOn(2, 10, 100, {effect("GL", "NOSUCHCOMMAND", {}), state("BLEND", 1)}),
        // A GRAB that runs layers 5..5 at 0.5 s: its nested pass is not observed.
        trackOn(9, 0, 100,
              {effect("GL", "GRAB", {txt("NAME", "NONE"), num("X", 16), num("Y", 16), num("TIMEPOS", 0.5f),
                                     num("RANGE1", 5), num("RANGE2", 5)})}),
        trackOn(1, 50, 10, {state("BLEND", 0)}),  // not active at frame 20
    };
    Log log;
    EffectObserver observer;
    observer.before = [](void* log, const EffectCall& call) { record(*static_cast<Log*>(log), "before", call); };
    observer.after = [](void* log, const EffectCall& call) { record(*static_cast<Log*>(log), "after", call); };
    observer.context = &log;
    FrameInputs inputs{20, 19, W, H, nullptr, &observer};
    runTimeline(script, inputs, true, FirstMainLayer, LastMainLayer);
    const std::vector<std::string> expected = {
        "before GL STATE@2 t10",          "after GL STATE@2 t10",
        "before GL STATE@5 t20",          "after GL STATE@5 t20",
        "before GL FULLSCREENPOLY@5 t20", "after GL FULLSCREENPOLY@5 t20",
        "before GL GRAB@9 t20",           "after GL GRAB@9 t20",
    };
    EXPECT_EQ(log.lines, expected);
    // The GRAB did run its nested pass (it rendered once and set its TIMEPOS to 0).
    EXPECT_EQ(script.tracks[2].effects[0].params[3].constant, 0.0f);

    // Without an observer (normal play) the same frame runs as before.
    log.lines.clear();
    runTimeline(script, FrameInputs{21, 20, W, H, nullptr}, true, FirstMainLayer, LastMainLayer);
    EXPECT_TRUE(log.lines.empty());
}
