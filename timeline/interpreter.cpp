// The layer walk, local times, parameter lookup and the end-of-pass reset.
#include "timeline/interpreter.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/clock.h"
#include "core/quit_poll.h"
#include "timeline/command_table.h"
#include "timeline/viewport.h"

// Scales the frame difference in double, then clamps to 0 .. INT32_MAX so the narrowing cast
// cannot wrap. Frame 100, start 40, speed 0.5 and offset 10 give nearest(30) + 10 = 40; an offset
// of -50 gives -20, which becomes 0.
int32_t trackLocalTime(const Track& track, int32_t frame) {
    // In 64 bits: a script's speed and offset can push the sum past int32.
    int64_t t = static_cast<int64_t>(nearest((static_cast<double>(frame) - track.startFrame) * track.speed)) +
                track.timeOffset;
    return static_cast<int32_t>(std::clamp<int64_t>(t, 0, INT32_MAX));
}

void runTimeline(TimelineScript& timeline, const FrameInputs& frame, bool mainPass, int32_t firstLayer,
                 int32_t lastLayer) {
    const int32_t currentFrame = frame.currentFrame, previousFrame = frame.previousFrame;
    // Once past the end frame nothing runs, not even the GL reset at the end of the main pass.
    if (timeline.endFrame < currentFrame) return;
    // Only the main pass clears this flag, so the restore below also sees viewport changes made by
    // nested GRAB passes.
    if (mainPass) ViewportState.changed = false;
    for (int32_t layer = firstLayer; layer <= lastLayer; ++layer) {
        // Index loop: a nested pass (GRAB) walks the same tracks while we are here.
        for (size_t t = 0; t < timeline.tracks.size(); ++t) {
            Track& track = timeline.tracks[t];
            // A track is active while startFrame <= currentFrame <= startFrame + length, both ends
            // inclusive: start 10 and length 5 give frames 10 to 15. The sum is widened so that a
            // large length cannot overflow.
            if (!track.enabled || track.layer != layer || track.startFrame > currentFrame ||
                static_cast<int64_t>(track.startFrame) + track.length < currentFrame)
                continue;
            for (size_t e = 0; e < track.effects.size(); ++e) {
                Effect& effect = track.effects[e];
                CommandHandler handler = findCommand(effect.type, effect.command);
                // Effects without a registered command skip the quit poll and both observer hooks.
                if (!handler) continue;
                pollQuit();
                EffectCall call;
                call.timeline = &timeline;
                call.track = &track;
                call.effect = &effect;
                call.currentFrame = currentFrame;
                call.previousFrame = previousFrame;
                call.windowWidth = frame.windowWidth;
                call.windowHeight = frame.windowHeight;
                call.spectrum = frame.spectrum;
                call.localTime = trackLocalTime(track, currentFrame);
                call.previousLocalTime = trackLocalTime(track, previousFrame);
                call.mainPass = mainPass;
                const EffectObserver* observer = frame.observer;
                // Each observer hook is optional and is called only when it is set.
                if (observer && observer->before) observer->before(observer->context, call);
                handler(call);
                if (observer && observer->after) observer->after(observer->context, call);
            }
        }
    }
    // Only the main pass puts GL back into this fixed state; a nested pass leaves the state for
    // the outer pass.
    if (mainPass) {
        if (ViewportState.changed) restoreSavedViewport();
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_BLEND);
        glColor4f(1, 1, 1, 1);
        glEnable(GL_TEXTURE_2D);
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
}
