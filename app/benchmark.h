// The playback benchmark (--benchmark): while the production plays as a viewer sees
// it, counts the frames drawn against the frames due (per second and per section of
// the timeline), the main thread's CPU time per drawn frame and, with --fill, the
// pixels each command draws (GL occlusion queries). The table goes to standard output
// when the production or the stretch ends, or when Escape ends it early; the same as
// JSON to a file. These are the hooks the player calls; the counting is
// app/benchmark_stats.h, the table and the JSON app/benchmark_report.h.
#pragma once
#include <cstdint>
#include <string>

#include "timeline/effect_call.h"

struct BenchmarkSettings {
    std::string jsonPath;  // empty: the table only
    bool fill = false;
    bool fromGiven = false;  // the player starts there (the start time), checked against the end
    double fromSeconds = 0;
    bool toGiven = false;
    double toSeconds = 0;
};

// Turns the benchmark on (before the main loop) and registers the exit procedure
// that prints the table. Fails with a message when --fill cannot count (no
// occlusion queries); call it with the GL context current.
bool startBenchmark(const BenchmarkSettings& settings, std::string& error);
bool benchmarkActive();

// Called by the frame function after the clock loop with the frame it reached; ends
// the program (through the exit procedures) once the clock is past the stretch.
void benchmarkClockRead(int32_t frame);
// Around the interpreter and before the present, in the order of a frame.
enum class BenchmarkMark { CommandsStart, CommandsEnd, PresentStart };
void benchmarkMark(BenchmarkMark mark);
// After the present of a frame.
void benchmarkFrameDrawn(int32_t frame);
// The observer for the interpreter while --fill counts; null otherwise.
const EffectObserver* benchmarkEffectObserver();
