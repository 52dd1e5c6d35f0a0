// The playback benchmark's hooks in the frame function: thread CPU time around the
// commands and the present, GL occlusion queries around each command for --fill, and
// the report at exit.
#include "app/benchmark.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "app/benchmark_chart.h"
#include "app/benchmark_report.h"
#include "app/benchmark_stats.h"
#include "app/gl_setup.h"
#include "app/shell.h"
#include "core/clock.h"
#include "platform/display.h"
#include "platform/messages.h"
#include "timeline/script.h"

namespace {
using GenQueriesFn = void (*)(GLsizei, GLuint*);
using BeginQueryFn = void (*)(GLenum, GLuint);
using EndQueryFn = void (*)(GLenum);
using GetQueryObjectuivFn = void (*)(GLuint, GLenum, GLuint*);

// One command call of the frame being drawn, waiting for its query.
struct PendingCall {
    // Views of the effect's type and command names, copied into the frame's CommandFill by
    // collectFill.
    std::string_view type, command;
    // Index into R.queries: the nth outermost call of every frame reuses the nth query object.
    size_t query = 0;
    // Window pixels counted as cleared by a GL STATE CLEAR call; zero for every other call.
    uint64_t cleared = 0;
    double cpuStart = 0, cpuMs = 0;
};

// All benchmark state in one place; startBenchmark replaces it with a fresh Runtime, which also
// clears the loaded query functions.
struct Runtime {
    bool active = false;
    bool started = false;
    BenchmarkSettings settings;
    PlaybackStats stats;
    // CPU times of the frame being drawn (ms of thread CPU time).
    double commandsStart = 0, commandsMs = 0, presentStart = 0;
    // Negative until the first frame has been presented, so that frame records no CPU split.
    double lastPresentEnd = -1;
    // --fill
    GenQueriesFn genQueries = nullptr;
    BeginQueryFn beginQuery = nullptr;
    EndQueryFn endQuery = nullptr;
    GetQueryObjectuivFn getQueryObjectuiv = nullptr;
    std::vector<GLuint> queries;
    std::vector<PendingCall> calls;
    std::vector<CommandFill> fills;
    // Nesting depth of command calls; only the outermost call opens and closes a query.
    int depth = 0;
    EffectObserver observer;
};
Runtime R;

// CPU time used by the calling thread, in ms; time spent blocked, such as waiting inside the
// present, does not count.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Prefers the ARB entry points; otherwise a GL_VERSION of 1.5 or later ("2.1 ..." parses as 2 and
// 1) selects the core names with no suffix. It fails if any of the four lookups comes back null,
// including when neither route applies.
bool loadQueries(std::string& error) {
    const char* suffix = nullptr;
    if (extensionSupported("GL_ARB_occlusion_query")) {
        suffix = "ARB";
    } else {
        int major = 0, minor = 0;
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        if (version && std::sscanf(version, "%d.%d", &major, &minor) == 2 && (major > 1 || (major == 1 && minor >= 5)))
            suffix = "";
    }
    if (suffix) {
        auto get = [&](const char* name) { return getProcAddress((std::string(name) + suffix).c_str()); };
        R.genQueries = reinterpret_cast<GenQueriesFn>(get("glGenQueries"));
        R.beginQuery = reinterpret_cast<BeginQueryFn>(get("glBeginQuery"));
        R.endQuery = reinterpret_cast<EndQueryFn>(get("glEndQuery"));
        R.getQueryObjectuiv = reinterpret_cast<GetQueryObjectuivFn>(get("glGetQueryObjectuiv"));
    }
    if (R.genQueries && R.beginQuery && R.endQuery && R.getQueryObjectuiv) return true;
    error = "--fill needs occlusion queries (GL_ARB_occlusion_query or OpenGL 1.5), which this driver lacks";
    return false;
}

void beforeCommand(void*, const EffectCall& call) {
    // GL allows one active samples-passed query per target, so nested calls only raise the depth.
    if (R.depth++ > 0) return;  // a nested pass counts towards the command that runs it
    PendingCall p;
    p.type = call.effect->type;
    p.command = call.effect->command;
    // When bit 0 of VALUE is set, the whole window counts as cleared, e.g. 1920x1080 gives
    // 2,073,600 pixels; std::max keeps a negative size from wrapping in the unsigned product.
    if (p.type == "GL" && p.command == "STATE" && call.text("NAME") == "CLEAR" && (call.integer("VALUE") & 1))
        p.cleared = static_cast<uint64_t>(std::max(0, call.windowWidth)) *
                    static_cast<uint64_t>(std::max(0, call.windowHeight));
    // The query pool grows only when a frame has more outermost calls than any frame before it.
    p.query = R.calls.size();
    while (R.queries.size() <= p.query) {
        GLuint q = 0;
        R.genQueries(1, &q);
        R.queries.push_back(q);
    }
    R.beginQuery(GL_SAMPLES_PASSED_ARB, R.queries[p.query]);
    R.calls.push_back(p);
    // Timed after the query begins and the vector grows, so that bookkeeping stays out of the
    // command's CPU time.
    R.calls.back().cpuStart = threadCpuMs();
}

void afterCommand(void*, const EffectCall&) {
    // Inner calls just unwind; the outermost call is still the last entry of R.calls, because
    // nested calls push nothing.
    if (--R.depth > 0) return;
    PendingCall& p = R.calls.back();
    p.cpuMs = threadCpuMs() - p.cpuStart;
    R.endQuery(GL_SAMPLES_PASSED_ARB);
}

// Reads the queries of the frame just presented (the picture is finished, so the
// results are there without waiting for more than it).
void collectFill(int32_t frame) {
    // Results are copied out in call order, then the pending list and the depth are reset for the
    // next frame before the stats receive the frame's fills.
    R.fills.clear();
    for (const PendingCall& p : R.calls) {
        GLuint samples = 0;
        R.getQueryObjectuiv(R.queries[p.query], GL_QUERY_RESULT_ARB, &samples);
        CommandFill f;
        f.type = p.type;
        f.command = p.command;
        f.samples = samples;
        f.clearedPixels = p.cleared;
        f.cpuMs = p.cpuMs;
        R.fills.push_back(f);
    }
    R.calls.clear();
    R.depth = 0;
    R.stats.frameFill(frame, R.fills);
}

void printReport() {
    // Reached when the program exits before the first clock read started counting.
    if (!R.started) {
        std::fprintf(stderr, "gltolv: benchmark: the production ended before it played a frame\n");
        return;
    }
    // The report counts frames due up to the clock's current frame, so an early exit reports only
    // what was due by then.
    BenchmarkReport report = R.stats.report(CurrentFrame);
    report.startup = startupTimes();
    std::fputs(benchmarkTable(report).c_str(), stdout);
    std::fflush(stdout);
    if (!R.settings.jsonPath.empty()) {
        std::ofstream out(R.settings.jsonPath, std::ios::binary);
        out << benchmarkJson(report);
        if (!out) std::fprintf(stderr, "gltolv: cannot write %s\n", R.settings.jsonPath.c_str());
        // The chart is written beside the JSON; a failed write of either is reported on standard
        // error without stopping the other.
        const std::string chartPath = benchmarkChartPath(R.settings.jsonPath);
        std::ofstream chart(chartPath, std::ios::binary);
        chart << benchmarkChartSvg(report);
        if (!chart) std::fprintf(stderr, "gltolv: cannot write %s\n", chartPath.c_str());
    }
}

// The stretch starts where the player starts (the start time or --from); it ends
// after --to or with the production.
void startCounting() {
    int32_t first = MainScript.startFrame;
    // endFrame is the last frame, so the exclusive end is one past it; --to 10 at a FrameRate of
    // 60 ends the stretch before frame 600.
    int32_t end = MainScript.endFrame + 1;
    // The loader starts a start time at or past the last frame from the beginning.
    if (R.settings.fromGiven && nearest(R.settings.fromSeconds * FrameRate) >= MainScript.endFrame) {
        std::fprintf(stderr, "gltolv: --from %g leaves nothing to play before the production's end (%.3f s)\n",
                     R.settings.fromSeconds,
                     static_cast<double>(MainScript.endFrame) / FrameRate);
        exitProgram(2);
    }
    if (R.settings.toGiven) end = std::min(end, nearest(R.settings.toSeconds * FrameRate));
    // std::max turns a --to before the start into an empty stretch rather than a negative one.
    R.stats = PlaybackStats(first, std::max(first, end), timelineSections(MainScript), windowWidth(),
                            windowHeight(), MainScript.title);
    if (R.settings.fill) R.stats.measureFill();
    R.started = true;
}
}  // namespace

bool startBenchmark(const BenchmarkSettings& settings, std::string& error) {
    // Resetting first drops any counts and function pointers left from an earlier start.
    R = Runtime{};
    R.settings = settings;
    if (settings.fill) {
        if (!loadQueries(error)) return false;
        R.observer.before = beforeCommand;
        R.observer.after = afterCommand;
    }
    R.active = true;
    // The table is printed from the exit procedures, so every path through exitProgram produces
    // it.
    registerExitProcedure(printReport);
    return true;
}

bool benchmarkActive() { return R.active; }

void benchmarkClockRead(int32_t frame) {
    if (!R.active) return;
    // Counting starts at the first clock read, taking the script's start frame at that point.
    if (!R.started) startCounting();
    // Exit code 0 once the clock reaches the exclusive end; the exit procedure then prints the
    // table.
    if (frame >= R.stats.endFrame()) exitProgram(0);
}

void benchmarkMark(BenchmarkMark mark) {
    if (!R.started) return;
    double now = threadCpuMs();
    switch (mark) {
        case BenchmarkMark::CommandsStart: R.commandsStart = now; break;
        // The commands' duration needs CommandsStart earlier in the same frame.
        case BenchmarkMark::CommandsEnd: R.commandsMs = now - R.commandsStart; break;
        case BenchmarkMark::PresentStart: R.presentStart = now; break;
    }
}

void benchmarkFrameDrawn(int32_t frame) {
    if (!R.started) return;
    double now = threadCpuMs();
    R.stats.frameDrawn(frame);
    if (R.lastPresentEnd >= 0) {
        FrameCpu c;
        c.commandsMs = R.commandsMs;
        c.swapMs = now - R.presentStart;
        // Rest is the time since the previous present ended minus commands and swap: previous end
        // 100 ms, now 118, commands 10 and swap 5 give 3 ms; it is clamped at zero.
        c.restMs = std::max(0.0, now - R.lastPresentEnd - c.commandsMs - c.swapMs);
        R.stats.frameCpu(c, frame);
    }
    if (R.settings.fill) collectFill(frame);
    // Reading the queries is the measurement's own cost: it counts towards no frame.
    R.lastPresentEnd = R.settings.fill ? threadCpuMs() : now;
}

// Null until counting has started, or whenever --fill is off, so the interpreter then runs
// unobserved.
const EffectObserver* benchmarkEffectObserver() { return R.started && R.settings.fill ? &R.observer : nullptr; }
