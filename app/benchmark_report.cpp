// The playback benchmark's table and JSON.
#include "app/benchmark_report.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "core/clock.h"

namespace {
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    // Formats into a 512-byte buffer; vsnprintf cuts longer output off.
    char buf[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return buf;
}

double seconds(int32_t frame) { return static_cast<double>(frame) / FrameRate; }
// A zero or negative whole gives 0 instead of dividing.
double percent(int64_t part, int64_t whole) { return whole > 0 ? 100.0 * part / whole : 0.0; }

// The window area, at least 1, so screens-per-frame figures never divide by zero.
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

// JSON has no NaN or infinity, so those become null; other values keep six significant digits.
std::string jsonNumber(double v) { return std::isfinite(v) ? format("%.6g", v) : "null"; }

std::string jsonSpread(const Spread& s) {
    return "{\"median\": " + jsonNumber(s.median) + ", \"p99\": " + jsonNumber(s.p99) + "}";
}
}  // namespace

std::string benchmarkTable(const BenchmarkReport& r) {
    std::string t;
    t += format("glTOLV playback benchmark: %s, window %dx%d\n", r.title.empty() ? "(untitled)" : r.title.c_str(),
                r.width, r.height);
    // dueEnd is exclusive, so the last due frame is dueEnd - 1; endFrame is likewise printed minus
    // one.
    const std::string early = r.complete ? "" : format(", ended early: due up to frame %d", r.dueEnd - 1);
    t += format("stretch: frames %d-%d (%.3f-%.3f s)%s\n", r.firstFrame, r.endFrame - 1, seconds(r.firstFrame),
                seconds(r.endFrame), early.c_str());
    t += format("frames due      %lld\n", static_cast<long long>(r.due));
    t += format("frames drawn    %lld\n", static_cast<long long>(r.drawn));
    t += format("drawn/due       %.2f %%\n", r.ratioPercent());
    if (!r.startup.empty()) {
        t += "start-up (ms after the process started):";
        for (const StartupTime& s : r.startup) t += format(" %s %.0f,", s.name.c_str(), s.ms);
        // Every entry ends in a comma; the last one is overwritten with the line's newline.
        t.back() = '\n';
    }
    if (r.worstSecond >= 0) {
        const SecondCount& w = r.seconds[static_cast<size_t>(r.worstSecond)];
        // Seconds are chunks of FrameRate frames from firstFrame; the end adds w.due, so a partial
        // last second prints its true length.
        int32_t at = r.firstFrame + r.worstSecond * FrameRate;
        t += format("worst second    %.3f-%.3f s: %d of %d frames drawn\n", seconds(at), seconds(at + w.due),
                    w.drawn, w.due);
    }
    t += "\n" + sectionsHeader(r) + "\n";
    t += "  from (s)     to (s)      due    drawn  drawn/due\n";
    // Section ends are exclusive frames, printed as seconds.
    for (const SectionCount& s : r.sections)
        t += format("  %8.3f  %9.3f  %7d  %7d  %8.2f %%\n", seconds(s.firstFrame), seconds(s.endFrame), s.due,
                    s.drawn, percent(s.drawn, s.due));

    t += format("\nmain-thread CPU per drawn frame (CLOCK_THREAD_CPUTIME_ID, ms, %d frames)\n", r.cpuFrames);
    t += "                                          median      p99\n";
    // Each CPU row is the median and 99th percentile over every recorded frame.
    auto row = [&](const char* name, const Spread& s) { t += format("  %-38s %8.3f %8.3f\n", name, s.median, s.p99); };
    row("timeline commands", r.cpuCommands);
    row("swap (present)", r.cpuSwap);
    row("rest (clock loop, spectrum, overlay)", r.cpuRest);
    row("total", r.cpuTotal);

    if (r.fill) {
        // Pixels divided by the area give screens' worth: 4,147,200 pixels per frame at 1920x1080
        // prints as 2.000.
        const double a = area(r);
        t += format("\nfill per command (occlusion queries; %d frames measured, screen = %d pixels)\n", r.fillFrames,
                    r.width * r.height);
        t += "  command                 calls/frame   pixels/frame   screens   CPU ms/frame\n";
        for (const CommandTotal& c : r.commands) {
            // Totals over the measured frames become per-frame averages; with zero measured frames
            // every column prints 0.
            double px = perFrame(c.samples, r.fillFrames);
            t += format("  %-22s  %11.2f  %13.0f  %8.3f  %13.3f\n", c.name.c_str(), perFrame(c.calls, r.fillFrames),
                        px, px / a, r.fillFrames > 0 ? c.cpuMs / r.fillFrames : 0.0);
        }
        double px = perFrame(r.fillSamples, r.fillFrames);
        // The sum of every command's samples is the overdraw; the calls and CPU columns stay
        // blank.
        t += format("  %-22s  %11s  %13.0f  %8.3f\n", "total (overdraw)", "", px, px / a);
        double cleared = perFrame(r.fillCleared, r.fillFrames);
        // Cleared pixels come only from GL STATE CLEAR calls, each counted as the whole window.
        t += format("  %-22s  %11s  %13.0f  %8.3f\n", "cleared (GL STATE CLEAR)", "", cleared, cleared / a);
        t += "\nfill per section (screens per frame)\n";
        t += "  from (s)     to (s)   frames   drawn    cleared\n";
        // Each section divides by its own measured frames, not by the stretch's total.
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
    // Startup names become the keys of one object; the separator goes before every entry after the
    // first.
    for (const StartupTime& s : r.startup)
        startup += (startup.empty() ? "" : ", ") + jsonString(s.name) + ": " + jsonNumber(s.ms);
    j += "  \"startupMs\": {" + startup + "},\n";
    std::string drawn, due;
    // Two parallel arrays, one entry per second of the due stretch, the last possibly partial.
    for (size_t k = 0; k < r.seconds.size(); ++k) {
        drawn += (k ? ", " : "") + std::to_string(r.seconds[k].drawn);
        due += (k ? ", " : "") + std::to_string(r.seconds[k].due);
    }
    j += "  \"drawnPerSecond\": [" + drawn + "],\n";
    j += "  \"duePerSecond\": [" + due + "],\n";
    std::string cpuSeconds;
    for (size_t k = 0; k < r.cpuPerSecond.size(); ++k)
        cpuSeconds += (k ? ", " : "") + jsonSpread(r.cpuPerSecond[k]);
    j += "  \"cpuPerSecond\": [" + cpuSeconds + "],\n";
    if (r.worstSecond >= 0) {
        const SecondCount& w = r.seconds[static_cast<size_t>(r.worstSecond)];
        // startSeconds is firstFrame plus whole seconds of FrameRate frames, in seconds.
        j += format("  \"worstSecond\": {\"index\": %d, \"startSeconds\": %s, \"due\": %d, \"drawn\": %d},\n",
                    r.worstSecond, jsonNumber(seconds(r.firstFrame + r.worstSecond * FrameRate)).c_str(), w.due,
                    w.drawn);
    } else {
        j += "  \"worstSecond\": null,\n";
    }
    // Tells readers whether the sections come from markers or from distinct track starts.
    j += std::string("  \"sectionsFrom\": \"") + (r.sectionsFromMarkers ? "markers" : "trackStarts") + "\",\n";
    j += "  \"sections\": [";
    for (size_t i = 0; i < r.sections.size(); ++i) {
        const SectionCount& s = r.sections[i];
        // The separator puts each section on its own line.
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
                // Commands with no samples in this section are left out; index c matches
                // r.commands because the report pads each section's samples to the command count.
                if (s.commandSamples[c] == 0) continue;
                j += (firstCommand ? "" : ", ") + jsonString(r.commands[c].name) + ": " +
                     jsonNumber(perFrame(s.commandSamples[c], s.fillFrames) / a);
                firstCommand = false;
            }
            j += "}";
        }
        j += "}";
    }
    // An empty array closes straight after its bracket; a filled one closes on a new line.
    j += r.sections.empty() ? "],\n" : "\n  ],\n";
    // frames counts every recorded CPU split, including any outside the due stretch.
    j += format("  \"cpu\": {\"unit\": \"ms\", \"clock\": \"CLOCK_THREAD_CPUTIME_ID\", \"frames\": %d, ", r.cpuFrames);
    j += "\"commands\": " + jsonSpread(r.cpuCommands) + ", \"swap\": " + jsonSpread(r.cpuSwap) +
         ", \"rest\": " + jsonSpread(r.cpuRest) + ", \"total\": " + jsonSpread(r.cpuTotal) + "}";
    // The fill object appears only when fill was measured.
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
