// The playback benchmark: its statistics, the table and the JSON, and the hooks the
// frame function calls.
#include "app/benchmark.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <time.h>

#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "app/gl_setup.h"
#include "app/shell.h"
#include "core/clock.h"
#include "platform/display.h"
#include "platform/messages.h"
#include "timeline/script.h"

// ================================================================ statistics

Spread spreadOf(std::vector<double> values) {
    Spread s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    // Nearest rank: the smallest value with at least 99 % of the values at or below it.
    size_t rank = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(n)));
    s.p99 = values[std::clamp<size_t>(rank, 1, n) - 1];
    return s;
}

SectionPlan timelineSections(const TimelineScript& script) {
    SectionPlan plan;
    plan.fromMarkers = !script.markers.empty();
    if (plan.fromMarkers) {
        for (int16_t m : script.markers) plan.starts.push_back(m);
    } else {
        for (const Track& t : script.tracks)
            if (t.enabled) plan.starts.push_back(t.startFrame);
    }
    std::sort(plan.starts.begin(), plan.starts.end());
    plan.starts.erase(std::unique(plan.starts.begin(), plan.starts.end()), plan.starts.end());
    return plan;
}

PlaybackStats::PlaybackStats(int32_t firstFrame, int32_t endFrame, SectionPlan sections, int32_t width,
                             int32_t height, std::string title)
    : first_(firstFrame), end_(std::max(firstFrame, endFrame)), width_(width), height_(height),
      title_(std::move(title)), fromMarkers_(sections.fromMarkers) {
    bounds_.push_back(first_);
    for (int32_t s : sections.starts)
        if (s > first_ && s < end_) bounds_.push_back(s);
    drawn_.assign(static_cast<size_t>(end_ - first_), 0);
    filled_.assign(drawn_.size(), 0);
    sectionSamples_.resize(bounds_.size());
    sectionCleared_.assign(bounds_.size(), 0);
    sectionFillFrames_.assign(bounds_.size(), 0);
}

int32_t PlaybackStats::sectionOf(int32_t frame) const {
    auto it = std::upper_bound(bounds_.begin(), bounds_.end(), frame);
    return static_cast<int32_t>(it - bounds_.begin()) - 1;
}

void PlaybackStats::frameDrawn(int32_t frame) {
    if (frame < first_ || frame >= end_) return;
    drawn_[static_cast<size_t>(frame - first_)] = 1;
}

void PlaybackStats::frameCpu(const FrameCpu& cpu) { cpu_.push_back(cpu); }

size_t PlaybackStats::commandIndex(std::string_view type, std::string_view command) {
    for (size_t i = 0; i < commands_.size(); ++i) {
        const std::string& n = commands_[i].name;
        if (n.size() == type.size() + 1 + command.size() && n.compare(0, type.size(), type) == 0 &&
            n.compare(type.size() + 1, std::string::npos, command) == 0)
            return i;
    }
    CommandTotal t;
    t.name.append(type).append(" ").append(command);
    commands_.push_back(std::move(t));
    return commands_.size() - 1;
}

void PlaybackStats::frameFill(int32_t frame, const std::vector<CommandFill>& calls) {
    fill_ = true;
    if (frame < first_ || frame >= end_ || filled_[static_cast<size_t>(frame - first_)]) return;
    filled_[static_cast<size_t>(frame - first_)] = 1;
    const size_t section = static_cast<size_t>(sectionOf(frame));
    sectionFillFrames_[section] += 1;
    for (const CommandFill& c : calls) {
        size_t i = commandIndex(c.type, c.command);
        CommandTotal& t = commands_[i];
        t.calls += 1;
        t.samples += c.samples;
        t.clearedPixels += c.clearedPixels;
        t.cpuMs += c.cpuMs;
        std::vector<uint64_t>& s = sectionSamples_[section];
        if (s.size() <= i) s.resize(i + 1, 0);
        s[i] += c.samples;
        sectionCleared_[section] += c.clearedPixels;
    }
}

BenchmarkReport PlaybackStats::report(int32_t clockFrame) const {
    BenchmarkReport r;
    r.title = title_;
    r.width = width_;
    r.height = height_;
    r.firstFrame = first_;
    r.endFrame = end_;
    r.dueEnd = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(clockFrame) + 1, first_, end_));
    r.complete = r.dueEnd == end_;
    const int32_t dueCount = r.dueEnd - first_;
    r.due = dueCount;
    for (int32_t i = 0; i < dueCount; ++i) r.drawn += drawn_[static_cast<size_t>(i)];

    for (int32_t k = 0; k * FrameRate < dueCount; ++k) {
        SecondCount s;
        s.due = std::min(FrameRate, dueCount - k * FrameRate);
        for (int32_t i = 0; i < s.due; ++i) s.drawn += drawn_[static_cast<size_t>(k * FrameRate + i)];
        r.seconds.push_back(s);
    }
    const bool anyFull =
        std::any_of(r.seconds.begin(), r.seconds.end(), [](const SecondCount& s) { return s.due == FrameRate; });
    for (size_t k = 0; k < r.seconds.size(); ++k) {
        if (anyFull && r.seconds[k].due != FrameRate) continue;
        if (r.worstSecond < 0 || r.seconds[k].drawn < r.seconds[static_cast<size_t>(r.worstSecond)].drawn)
            r.worstSecond = static_cast<int32_t>(k);
    }

    r.sectionsFromMarkers = fromMarkers_;
    r.fill = fill_;
    r.commands = commands_;
    for (size_t i = 0; i < bounds_.size(); ++i) {
        SectionCount s;
        s.firstFrame = bounds_[i];
        s.endFrame = i + 1 < bounds_.size() ? bounds_[i + 1] : end_;
        int32_t dueUntil = std::min(s.endFrame, r.dueEnd);
        s.due = std::max(0, dueUntil - s.firstFrame);
        if (s.due == 0) continue;
        for (int32_t f = s.firstFrame; f < dueUntil; ++f) s.drawn += drawn_[static_cast<size_t>(f - first_)];
        s.fillFrames = sectionFillFrames_[i];
        s.clearedPixels = sectionCleared_[i];
        s.commandSamples = sectionSamples_[i];
        s.commandSamples.resize(commands_.size(), 0);
        for (uint64_t v : s.commandSamples) s.samples += v;
        r.fillFrames += s.fillFrames;
        r.fillSamples += s.samples;
        r.fillCleared += s.clearedPixels;
        r.sections.push_back(std::move(s));
    }

    r.cpuFrames = static_cast<int32_t>(cpu_.size());
    std::vector<double> total, commands, swap, rest;
    for (const FrameCpu& c : cpu_) {
        total.push_back(c.totalMs());
        commands.push_back(c.commandsMs);
        swap.push_back(c.swapMs);
        rest.push_back(c.restMs);
    }
    r.cpuTotal = spreadOf(std::move(total));
    r.cpuCommands = spreadOf(std::move(commands));
    r.cpuSwap = spreadOf(std::move(swap));
    r.cpuRest = spreadOf(std::move(rest));
    return r;
}

// ================================================================ the table and the JSON

namespace {
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    char buf[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return buf;
}

double seconds(int32_t frame) { return static_cast<double>(frame) / FrameRate; }
double percent(int64_t part, int64_t whole) { return whole > 0 ? 100.0 * part / whole : 0.0; }

double area(const BenchmarkReport& r) { return std::max(1.0, static_cast<double>(r.width) * r.height); }
// Average per measured frame, in pixels and in screens' worth.
double perFrame(uint64_t total, int32_t frames) { return frames > 0 ? static_cast<double>(total) / frames : 0.0; }

std::string sectionsHeader(const BenchmarkReport& r) {
    return r.sectionsFromMarkers ? "sections: between the timeline's markers"
                                 : "sections: one per distinct track start (the timeline has no markers)";
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
        else if (c < 0x20 || c >= 0x7f) out += format("\\u%04x", c);
        else out += static_cast<char>(c);
    }
    return out + "\"";
}

std::string jsonNumber(double v) { return std::isfinite(v) ? format("%.6g", v) : "null"; }

std::string jsonSpread(const Spread& s) {
    return "{\"median\": " + jsonNumber(s.median) + ", \"p99\": " + jsonNumber(s.p99) + "}";
}
}  // namespace

std::string benchmarkTable(const BenchmarkReport& r) {
    std::string t;
    t += format("glTOLV playback benchmark: %s, window %dx%d\n", r.title.empty() ? "(untitled)" : r.title.c_str(),
                r.width, r.height);
    const std::string early = r.complete ? "" : format(", ended early: due up to frame %d", r.dueEnd - 1);
    t += format("stretch: frames %d-%d (%.3f-%.3f s)%s\n", r.firstFrame, r.endFrame - 1, seconds(r.firstFrame),
                seconds(r.endFrame), early.c_str());
    t += format("frames due      %lld\n", static_cast<long long>(r.due));
    t += format("frames drawn    %lld\n", static_cast<long long>(r.drawn));
    t += format("drawn/due       %.2f %%\n", r.ratioPercent());
    if (!r.startup.empty()) {
        t += "start-up (ms after the process started):";
        for (const StartupTime& s : r.startup) t += format(" %s %.0f,", s.name.c_str(), s.ms);
        t.back() = '\n';
    }
    if (r.worstSecond >= 0) {
        const SecondCount& w = r.seconds[static_cast<size_t>(r.worstSecond)];
        int32_t at = r.firstFrame + r.worstSecond * FrameRate;
        t += format("worst second    %.3f-%.3f s: %d of %d frames drawn\n", seconds(at), seconds(at + w.due),
                    w.drawn, w.due);
    }
    t += "\n" + sectionsHeader(r) + "\n";
    t += "  from (s)     to (s)      due    drawn  drawn/due\n";
    for (const SectionCount& s : r.sections)
        t += format("  %8.3f  %9.3f  %7d  %7d  %8.2f %%\n", seconds(s.firstFrame), seconds(s.endFrame), s.due,
                    s.drawn, percent(s.drawn, s.due));

    t += format("\nmain-thread CPU per drawn frame (CLOCK_THREAD_CPUTIME_ID, ms, %d frames)\n", r.cpuFrames);
    t += "                                          median      p99\n";
    auto row = [&](const char* name, const Spread& s) { t += format("  %-38s %8.3f %8.3f\n", name, s.median, s.p99); };
    row("timeline commands", r.cpuCommands);
    row("swap (present)", r.cpuSwap);
    row("rest (clock loop, spectrum, overlay)", r.cpuRest);
    row("total", r.cpuTotal);

    if (r.fill) {
        const double a = area(r);
        t += format("\nfill per command (occlusion queries; %d frames measured, screen = %d pixels)\n", r.fillFrames,
                    r.width * r.height);
        t += "  command                 calls/frame   pixels/frame   screens   CPU ms/frame\n";
        for (const CommandTotal& c : r.commands) {
            double px = perFrame(c.samples, r.fillFrames);
            t += format("  %-22s  %11.2f  %13.0f  %8.3f  %13.3f\n", c.name.c_str(), perFrame(c.calls, r.fillFrames),
                        px, px / a, r.fillFrames > 0 ? c.cpuMs / r.fillFrames : 0.0);
        }
        double px = perFrame(r.fillSamples, r.fillFrames);
        t += format("  %-22s  %11s  %13.0f  %8.3f\n", "total (overdraw)", "", px, px / a);
        double cleared = perFrame(r.fillCleared, r.fillFrames);
        t += format("  %-22s  %11s  %13.0f  %8.3f\n", "cleared (GL STATE CLEAR)", "", cleared, cleared / a);
        t += "\nfill per section (screens per frame)\n";
        t += "  from (s)     to (s)   frames   drawn    cleared\n";
        for (const SectionCount& s : r.sections)
            t += format("  %8.3f  %9.3f  %7d  %6.3f  %9.3f\n", seconds(s.firstFrame), seconds(s.endFrame),
                        s.fillFrames, perFrame(s.samples, s.fillFrames) / a,
                        perFrame(s.clearedPixels, s.fillFrames) / a);
    }
    return t;
}

std::string benchmarkJson(const BenchmarkReport& r) {
    std::string j = "{\n";
    j += "  \"title\": " + jsonString(r.title) + ",\n";
    j += format("  \"window\": {\"width\": %d, \"height\": %d},\n", r.width, r.height);
    j += format("  \"stretch\": {\"firstFrame\": %d, \"endFrame\": %d, \"dueEnd\": %d, \"complete\": %s},\n",
                r.firstFrame, r.endFrame, r.dueEnd, r.complete ? "true" : "false");
    j += format("  \"framesDue\": %lld,\n  \"framesDrawn\": %lld,\n", static_cast<long long>(r.due),
                static_cast<long long>(r.drawn));
    j += "  \"drawnPercent\": " + jsonNumber(r.ratioPercent()) + ",\n";
    std::string startup;
    for (const StartupTime& s : r.startup)
        startup += (startup.empty() ? "" : ", ") + jsonString(s.name) + ": " + jsonNumber(s.ms);
    j += "  \"startupMs\": {" + startup + "},\n";
    std::string drawn, due;
    for (size_t k = 0; k < r.seconds.size(); ++k) {
        drawn += (k ? ", " : "") + std::to_string(r.seconds[k].drawn);
        due += (k ? ", " : "") + std::to_string(r.seconds[k].due);
    }
    j += "  \"drawnPerSecond\": [" + drawn + "],\n";
    j += "  \"duePerSecond\": [" + due + "],\n";
    if (r.worstSecond >= 0) {
        const SecondCount& w = r.seconds[static_cast<size_t>(r.worstSecond)];
        j += format("  \"worstSecond\": {\"index\": %d, \"startSeconds\": %s, \"due\": %d, \"drawn\": %d},\n",
                    r.worstSecond, jsonNumber(seconds(r.firstFrame + r.worstSecond * FrameRate)).c_str(), w.due,
                    w.drawn);
    } else {
        j += "  \"worstSecond\": null,\n";
    }
    j += std::string("  \"sectionsFrom\": \"") + (r.sectionsFromMarkers ? "markers" : "trackStarts") + "\",\n";
    j += "  \"sections\": [";
    for (size_t i = 0; i < r.sections.size(); ++i) {
        const SectionCount& s = r.sections[i];
        j += i ? ",\n    " : "\n    ";
        j += format("{\"firstFrame\": %d, \"endFrame\": %d, \"startSeconds\": %s, \"endSeconds\": %s, \"due\": %d, "
                    "\"drawn\": %d, \"drawnPercent\": %s",
                    s.firstFrame, s.endFrame, jsonNumber(seconds(s.firstFrame)).c_str(),
                    jsonNumber(seconds(s.endFrame)).c_str(), s.due, s.drawn,
                    jsonNumber(percent(s.drawn, s.due)).c_str());
        if (r.fill) {
            const double a = area(r);
            j += format(", \"fillFrames\": %d, \"fillScreens\": %s, \"clearedScreens\": %s, \"commandScreens\": {",
                        s.fillFrames, jsonNumber(perFrame(s.samples, s.fillFrames) / a).c_str(),
                        jsonNumber(perFrame(s.clearedPixels, s.fillFrames) / a).c_str());
            bool firstCommand = true;
            for (size_t c = 0; c < s.commandSamples.size(); ++c) {
                if (s.commandSamples[c] == 0) continue;
                j += (firstCommand ? "" : ", ") + jsonString(r.commands[c].name) + ": " +
                     jsonNumber(perFrame(s.commandSamples[c], s.fillFrames) / a);
                firstCommand = false;
            }
            j += "}";
        }
        j += "}";
    }
    j += r.sections.empty() ? "],\n" : "\n  ],\n";
    j += format("  \"cpu\": {\"unit\": \"ms\", \"clock\": \"CLOCK_THREAD_CPUTIME_ID\", \"frames\": %d, ", r.cpuFrames);
    j += "\"commands\": " + jsonSpread(r.cpuCommands) + ", \"swap\": " + jsonSpread(r.cpuSwap) +
         ", \"rest\": " + jsonSpread(r.cpuRest) + ", \"total\": " + jsonSpread(r.cpuTotal) + "}";
    if (r.fill) {
        const double a = area(r);
        j += ",\n  \"fill\": {\n";
        j += format("    \"framesMeasured\": %d, \"screenPixels\": %d,\n", r.fillFrames, r.width * r.height);
        double px = perFrame(r.fillSamples, r.fillFrames), cleared = perFrame(r.fillCleared, r.fillFrames);
        j += "    \"pixelsPerFrame\": " + jsonNumber(px) + ", \"overdraw\": " + jsonNumber(px / a) +
             ", \"clearedPixelsPerFrame\": " + jsonNumber(cleared) +
             ", \"clearedScreens\": " + jsonNumber(cleared / a) + ",\n    \"commands\": [";
        for (size_t i = 0; i < r.commands.size(); ++i) {
            const CommandTotal& c = r.commands[i];
            double cpx = perFrame(c.samples, r.fillFrames);
            j += i ? ",\n      " : "\n      ";
            j += "{\"command\": " + jsonString(c.name) +
                 ", \"callsPerFrame\": " + jsonNumber(perFrame(c.calls, r.fillFrames)) +
                 ", \"pixelsPerFrame\": " + jsonNumber(cpx) + ", \"screens\": " + jsonNumber(cpx / a) +
                 ", \"clearedPixelsPerFrame\": " + jsonNumber(perFrame(c.clearedPixels, r.fillFrames)) +
                 ", \"cpuMsPerFrame\": " + jsonNumber(r.fillFrames > 0 ? c.cpuMs / r.fillFrames : 0.0) + "}";
        }
        j += r.commands.empty() ? "]\n  }" : "\n    ]\n  }";
    }
    j += "\n}\n";
    return j;
}

// ================================================================ the player's hooks

namespace {
using GenQueriesFn = void (*)(GLsizei, GLuint*);
using BeginQueryFn = void (*)(GLenum, GLuint);
using EndQueryFn = void (*)(GLenum);
using GetQueryObjectuivFn = void (*)(GLuint, GLenum, GLuint*);

// One command call of the frame being drawn, waiting for its query.
struct PendingCall {
    std::string_view type, command;
    size_t query = 0;
    uint64_t cleared = 0;
    double cpuStart = 0, cpuMs = 0;
};

struct Runtime {
    bool active = false;
    bool started = false;
    BenchmarkSettings settings;
    PlaybackStats stats;
    // CPU times of the frame being drawn (ms of thread CPU time).
    double commandsStart = 0, commandsMs = 0, presentStart = 0;
    double lastPresentEnd = -1;
    // --fill
    GenQueriesFn genQueries = nullptr;
    BeginQueryFn beginQuery = nullptr;
    EndQueryFn endQuery = nullptr;
    GetQueryObjectuivFn getQueryObjectuiv = nullptr;
    std::vector<GLuint> queries;
    std::vector<PendingCall> calls;
    std::vector<CommandFill> fills;
    int depth = 0;
    EffectObserver observer;
};
Runtime R;

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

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
    if (R.depth++ > 0) return;  // a nested pass counts towards the command that runs it
    PendingCall p;
    p.type = call.effect->type;
    p.command = call.effect->command;
    if (p.type == "GL" && p.command == "STATE" && call.text("NAME") == "CLEAR" && (call.integer("VALUE") & 1))
        p.cleared = static_cast<uint64_t>(std::max(0, call.windowWidth)) *
                    static_cast<uint64_t>(std::max(0, call.windowHeight));
    p.query = R.calls.size();
    while (R.queries.size() <= p.query) {
        GLuint q = 0;
        R.genQueries(1, &q);
        R.queries.push_back(q);
    }
    R.beginQuery(GL_SAMPLES_PASSED_ARB, R.queries[p.query]);
    R.calls.push_back(p);
    R.calls.back().cpuStart = threadCpuMs();
}

void afterCommand(void*, const EffectCall&) {
    if (--R.depth > 0) return;
    PendingCall& p = R.calls.back();
    p.cpuMs = threadCpuMs() - p.cpuStart;
    R.endQuery(GL_SAMPLES_PASSED_ARB);
}

// Reads the queries of the frame just presented (the picture is finished, so the
// results are there without waiting for more than it).
void collectFill(int32_t frame) {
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
    if (!R.started) {
        std::fprintf(stderr, "gltolv: benchmark: the production ended before it played a frame\n");
        return;
    }
    BenchmarkReport report = R.stats.report(CurrentFrame);
    report.startup = startupTimes();
    std::fputs(benchmarkTable(report).c_str(), stdout);
    std::fflush(stdout);
    if (!R.settings.jsonPath.empty()) {
        std::ofstream out(R.settings.jsonPath, std::ios::binary);
        out << benchmarkJson(report);
        if (!out) std::fprintf(stderr, "gltolv: cannot write %s\n", R.settings.jsonPath.c_str());
    }
}

// The stretch starts where the player starts (the start time or --from); it ends
// after --to or with the production.
void startCounting() {
    int32_t first = MainScript.startFrame;
    int32_t end = MainScript.endFrame + 1;
    // The loader starts a start time at or past the last frame from the beginning.
    if (R.settings.fromGiven && nearest(R.settings.fromSeconds * FrameRate) >= MainScript.endFrame) {
        std::fprintf(stderr, "gltolv: --from %g leaves nothing to play before the production's end (%.3f s)\n",
                     R.settings.fromSeconds,
                     seconds(MainScript.endFrame));
        exitProgram(2);
    }
    if (R.settings.toGiven) end = std::min(end, nearest(R.settings.toSeconds * FrameRate));
    R.stats = PlaybackStats(first, std::max(first, end), timelineSections(MainScript), windowWidth(),
                            windowHeight(), MainScript.title);
    if (R.settings.fill) R.stats.measureFill();
    R.started = true;
}
}  // namespace

bool startBenchmark(const BenchmarkSettings& settings, std::string& error) {
    R = Runtime{};
    R.settings = settings;
    if (settings.fill) {
        if (!loadQueries(error)) return false;
        R.observer.before = beforeCommand;
        R.observer.after = afterCommand;
    }
    R.active = true;
    registerExitProcedure(printReport);
    return true;
}

bool benchmarkActive() { return R.active; }

void benchmarkClockRead(int32_t frame) {
    if (!R.active) return;
    if (!R.started) startCounting();
    if (frame >= R.stats.endFrame()) exitProgram(0);
}

void benchmarkMark(BenchmarkMark mark) {
    if (!R.started) return;
    double now = threadCpuMs();
    switch (mark) {
        case BenchmarkMark::CommandsStart: R.commandsStart = now; break;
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
        c.restMs = std::max(0.0, now - R.lastPresentEnd - c.commandsMs - c.swapMs);
        R.stats.frameCpu(c);
    }
    if (R.settings.fill) collectFill(frame);
    // Reading the queries is the measurement's own cost: it counts towards no frame.
    R.lastPresentEnd = R.settings.fill ? threadCpuMs() : now;
}

const EffectObserver* benchmarkEffectObserver() { return R.started && R.settings.fill ? &R.observer : nullptr; }
