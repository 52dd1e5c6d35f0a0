// Frame function, clock loop and music start.
#include "app/frame.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

#include "app/band_smoothing.h"
#include "app/benchmark.h"
#include "app/gl_setup.h"
#include "app/live_link.h"
#include "app/loading.h"
#include "app/scaled_screen.h"
#include "app/screen_text.h"
#include "app/shell.h"
#include "app/startup_times.h"
#include "core/clock.h"
#include "platform/messages.h"
#include "platform/sound.h"
#include "timeline/interpreter.h"
#include "timeline/script.h"

namespace {
CapturedFrame* g_capture = nullptr;
bool g_noPresent = false;

// How long the clock may stay at or before frame 0 while the music plays before we
// call it out of sync: the first reads after the start can be a few ms in.
constexpr auto SyncGrace = std::chrono::seconds(2);
// Takes the script the editor pushed; one that is not whole leaves the running
// script in place (the link checks pushes too, this guards the player itself).
void reloadPushedScript() {
    TimelineScript pushed;
    const int32_t length = liveLinkScriptLength();
    ScriptLoadResult r = reloadTimeline(pushed, liveLinkScriptAddress(), length, true);
    if (!r.complete || r.bytesUsed != size_t(length)) {
        std::fprintf(stderr, "gltolv: the pushed script stops at byte %zu of %d; keeping the running script\n",
                     r.bytesUsed, length);
        return;
    }
    MainScript = std::move(pushed);
}

// Waiting for the next frame number: one sleep until WakeBeforeMs before it is due
// (the clock reads whole milliseconds, so it may be up to one behind), then short
// naps between reads: a spin there would take the core the rasteriser threads need,
// and a nap overruns by well under a millisecond. The long sleep is capped so a clock
// that jumps is read again soon.
constexpr double WakeBeforeMs = 1.0;
constexpr double LongestSleepMs = 8.0;
constexpr auto PollNap = std::chrono::microseconds(100);
}  // namespace

int32_t clockLoop() {
    int32_t p = 0;
    auto notSyncedSince = std::chrono::steady_clock::time_point{};
    bool waitingForSync = false;
    for (;;) {
        PreviousFrame = CurrentFrame;
        p = soundStreamGetTime();
        if (DebugMode) {
            if (liveLinkReloadReady()) reloadPushedScript();
            int32_t q = p / LiveLinkUnitMs;
            int32_t r = liveLinkSetFrame(q);
            if (r * LiveLinkUnitMs != q * LiveLinkUnitMs) {
                // The editor may name any time; the production ends at its last frame.
                p = std::min(r * LiveLinkUnitMs, frameToMs(MainScript.endFrame));
                soundStreamSetTime(p);
            }
        }
        CurrentFrame = msToFrame(p);
        if (CurrentFrame > MainScript.endFrame) {
            if (DebugMode) {
                int32_t s = frameToMs(MainScript.startFrame);
                p = s;
                soundStreamSetTime(s);
                FramesSinceLoopStart = 0;
                FpsWindowCount = 0;
                CurrentFrame = PreviousFrame = MainScript.startFrame;
            } else {
                exitProgram(0);
            }
        }
        if (!DebugMode) {
            bool playing = soundIsPlaying(MusicChannel);
            // The music ran out before the end frame: nothing will advance the clock
            // any more, so the production is over.
            if (!playing && CurrentFrame <= PreviousFrame) exitProgram(0);
            if (CurrentFrame <= 0) {
                if (!playing) exitProgram(0);
                auto now = std::chrono::steady_clock::now();
                if (!waitingForSync) {
                    waitingForSync = true;
                    notSyncedSince = now;
                } else if (now - notSyncedSince > SyncGrace) {
                    fatalError("Couldn't get time synced with Muzik!", "FMOD Error", MessageIcon::Warning);
                }
            }
        }
        if (DebugMode || PreviousFrame < CurrentFrame) break;
        // The next frame begins where p x FrameRate / 1000 reaches PreviousFrame + 0.5.
        const double untilNextMs = (PreviousFrame + 0.5) * 1000.0 / FrameRate - p;
        if (untilNextMs > WakeBeforeMs)
            std::this_thread::sleep_for(
                std::chrono::duration<double, std::milli>(std::min(untilNextMs - WakeBeforeMs, LongestSleepMs)));
        else
            std::this_thread::sleep_for(PollNap);
    }
    return p;
}

int32_t previousFrameAfterSeekBack(int32_t current) { return current - 1 <= 0 ? 0 : current - 1; }

void drawFrame(int32_t p) {
    smoothSpectrum(SpectrumBands, soundSpectrum());
    const FrameInputs inputs{CurrentFrame, PreviousFrame, windowWidth(), windowHeight(),
                             SpectrumBands, benchmarkEffectObserver()};
    benchmarkMark(BenchmarkMark::CommandsStart);
    runTimeline(MainScript, inputs, true, FirstMainLayer, LastMainLayer);
    benchmarkMark(BenchmarkMark::CommandsEnd);
    if (OverlayOn)
        drawOverlay(p);
    else
        FpsWindowStartMs = p;
    FramesSinceLoopStart += 1;
    benchmarkMark(BenchmarkMark::PresentStart);
    presentFrame();
    startupReached(StartupStep::FirstFrame);
    benchmarkFrameDrawn(CurrentFrame);
}

void frameFunction() {
    if (Loading) {
        loadingStep();
        presentFrame();
        startupReached(Loading ? StartupStep::LoadingScreen : StartupStep::LoadingDone);
        return;
    }
    int32_t p = clockLoop();
    benchmarkClockRead(CurrentFrame);
    if (DebugMode) {
        if (PreviousFrame == CurrentFrame) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            presentFrame();
            return;
        }
        if (PreviousFrame > CurrentFrame) PreviousFrame = previousFrameAfterSeekBack(CurrentFrame);
    }
    drawFrame(p);
}

void requestCapture(CapturedFrame* frame) { g_capture = frame; }

void requestNoPresent() { g_noPresent = true; }

void presentFrame() {
    if (g_noPresent) {
        g_noPresent = false;
        return;
    }
    if (!g_capture) {
        presentScaledDrawing();
        glutSwapBuffers();
        restoreDrawingAfterSwap();
        return;
    }
    CapturedFrame& c = *g_capture;
    g_capture = nullptr;
    c.width = windowWidth();
    c.height = windowHeight();
    c.bgrx.resize(static_cast<size_t>(c.width) * c.height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, c.width, c.height, GL_BGRA, GL_UNSIGNED_BYTE, c.bgrx.data());
}
