// Draws the playback benchmark's chart (benchmark_chart.h).
#include "app/benchmark_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/clock.h"

namespace {

// Layout in SVG user units: the rate panel spans y 40 to 240, the CPU panel 276 to 416, and the
// whole picture is 460 high.
constexpr double Left = 56, Right = 24, Top = 40, RateHeight = 200, Gap = 36, CpuHeight = 140, Bottom = 44;

// Coordinates and sizes are written with two decimals.
std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// A scale's value as people write it (60, 2.5).
std::string short_(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Text for XML (the title comes from the script: its bytes read as Latin-1).
std::string xml(const std::string& s) {
    // Escapes &, < and >; control bytes become '?', and each byte from 0x80 up is written as
    // two-byte UTF-8 of that Latin-1 code point, e.g. 0xE9 becomes C3 A9.
    std::string out;
    for (unsigned char c : s) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c < 0x20) out += '?';
        else if (c < 0x80) out += char(c);
        else out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
    }
    return out;
}

// The smallest of 1, 2, 5 times a power of ten at or above v.
double niceCeiling(double v) {
    // Zero, negative and NaN input give 1.
    if (!(v > 0)) return 1;
    // p is the power of ten at or below v: 66 gives p = 10 and the result 100; 0.33 gives p = 0.1
    // and the result 0.5.
    const double p = std::pow(10.0, std::floor(std::log10(v)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= v) return m * p;
    // Reached only if rounding leaves 10 * p compared below v inside the loop.
    return 10 * p;
}

std::string line(double x1, double y1, double x2, double y2, const char* style) {
    return "<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" + num(y2) + "\" " +
           style + "/>";
}

std::string text(double x, double y, const std::string& s, const char* style = "") {
    return "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" " + style + ">" + s + "</text>";
}

}  // namespace

std::string benchmarkChartPath(const std::string& jsonPath) {
    const std::string ext = ".json";
    // Only a name longer than ".json" and ending in it swaps the extension: out.json gives
    // out.svg, out gives out.svg, and a bare .json gives .json.svg.
    if (jsonPath.size() > ext.size() && jsonPath.compare(jsonPath.size() - ext.size(), ext.size(), ext) == 0)
        return jsonPath.substr(0, jsonPath.size() - ext.size()) + ".svg";
    return jsonPath + ".svg";
}

std::string benchmarkChartSvg(const BenchmarkReport& r) {
    // At least one second, so an empty report still divides.
    const size_t n = std::max<size_t>(1, r.seconds.size());
    // Seven units per second, clamped to 480 through 1600: 100 seconds give 700.
    const double plotWidth = std::clamp(double(n) * 7.0, 480.0, 1600.0);
    const double width = Left + plotWidth + Right;
    const double rateTop = Top, rateBottom = Top + RateHeight;
    const double cpuTop = rateBottom + Gap, cpuBottom = cpuTop + CpuHeight;
    const double height = cpuBottom + Bottom;
    const double t0 = double(r.firstFrame) / FrameRate;
    // Maps seconds from the stretch's first frame onto the plot's width.
    auto xAt = [&](double secondsFromStart) { return Left + secondsFromStart / double(n) * plotWidth; };

    // Frames drawn per second: a partial last second is scaled to a whole one.
    std::vector<double> rate;
    // A partial second is scaled to a whole one: 15 drawn of 30 due at a FrameRate of 60 plots as
    // 30; a second with nothing due plots as 0.
    for (const SecondCount& s : r.seconds) rate.push_back(s.due > 0 ? double(s.drawn) * FrameRate / s.due : 0);
    double top = FrameRate;
    for (double v : rate) top = std::max(top, v);
    // The scale covers the target rate and the highest second, plus 10 % headroom: 60 becomes 66
    // and rounds up to 100.
    top = niceCeiling(top * 1.1);
    auto yRate = [&](double v) { return rateBottom - v / top * RateHeight; };
    double cpuMax = 0;
    for (const Spread& s : r.cpuPerSecond) cpuMax = std::max(cpuMax, s.p99);
    // At least 1 ms before headroom: a highest p99 of 12 ms becomes 13.2 and a scale of 20.
    cpuMax = niceCeiling(std::max(cpuMax, 1.0) * 1.1);
    auto yCpu = [&](double ms) { return cpuBottom - ms / cpuMax * CpuHeight; };

    std::string o = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(width) + "\" height=\"" + num(height) +
                    "\" viewBox=\"0 0 " + num(width) + " " + num(height) +
                    "\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"11\">\n";
    o += "<rect width=\"100%\" height=\"100%\" fill=\"#fcfcfa\"/>\n";
    char head[200];
    std::snprintf(head, sizeof head, " at %dx%d: %lld of %lld frames drawn (%.2f %%)", r.width, r.height,
                  static_cast<long long>(r.drawn), static_cast<long long>(r.due), r.ratioPercent());
    o += text(Left, 18, xml(r.title.empty() ? "playback" : r.title) + head, "font-size=\"14\" font-weight=\"bold\"") +
         "\n";

    // Sections, shaded in turn across both panels and numbered with their start.
    o += "<g class=\"sections\">";
    for (size_t i = 0; i < r.sections.size(); ++i) {
        const SectionCount& s = r.sections[i];
        const double a = xAt(double(s.firstFrame - r.firstFrame) / FrameRate);
        // The section end is clamped to dueEnd, so a run that ended early shades nothing past what
        // was due.
        const double b = xAt(double(std::min(s.endFrame, r.dueEnd) - r.firstFrame) / FrameRate);
        // Even-indexed entries of r.sections are shaded across both panels, odd ones left bare.
        if (i % 2 == 0)
            o += "<rect x=\"" + num(a) + "\" y=\"" + num(rateTop) + "\" width=\"" + num(b - a) + "\" height=\"" +
                 num(cpuBottom - rateTop) + "\" fill=\"#ecece6\"/>";
        char name[64];
        std::snprintf(name, sizeof name, "%zu: %.1f s", i + 1, double(s.firstFrame) / FrameRate);
        // Sections narrower than 40 units get no label.
        if (b - a >= 40) o += text(a + 3, rateTop + 12, name, "fill=\"#666\"");
        o += "\n";
    }
    o += "</g>\n";

    // Axes: frames per second and ms per frame on the left, seconds along the bottom.
    const double stepFps = top / 4, stepMs = cpuMax / 4;
    for (int k = 0; k <= 4; ++k) {
        o += line(Left, yRate(k * stepFps), Left + plotWidth, yRate(k * stepFps), "stroke=\"#ddd\"") +
             text(Left - 4, yRate(k * stepFps) + 4, short_(k * stepFps), "text-anchor=\"end\"");
        o += line(Left, yCpu(k * stepMs), Left + plotWidth, yCpu(k * stepMs), "stroke=\"#ddd\"") +
             text(Left - 4, yCpu(k * stepMs) + 4, short_(k * stepMs), "text-anchor=\"end\"") + "\n";
    }
    // Roughly twelve ticks at most: 100 seconds give 8.33, rounded up to a tick every 10 s; labels
    // show absolute seconds, t0 + s.
    const double every = niceCeiling(double(n) / 12);
    // The small tolerance keeps the last tick when repeated addition of every lands a hair past n.
    for (double s = 0; s <= double(n) + 1e-9; s += every) {
        char label[32];
        std::snprintf(label, sizeof label, "%g s", t0 + s);
        o += line(xAt(s), cpuBottom, xAt(s), cpuBottom + 4, "stroke=\"#666\"") +
             text(xAt(s), cpuBottom + 16, label, "text-anchor=\"middle\"");
    }
    o += "\n" + text(Left, rateTop - 6, "frames drawn per second", "fill=\"#333\"");
    o += text(Left, cpuTop - 6, "main thread CPU per frame, ms (each second's median and 99th percentile)",
              "fill=\"#333\"") + "\n";
    // Dashed line at FrameRate, the rate at which every due frame is drawn.
    o += line(Left, yRate(FrameRate), Left + plotWidth, yRate(FrameRate),
              "stroke=\"#2a7\" stroke-dasharray=\"6 4\" class=\"target\"") +
         text(Left + plotWidth - 4, yRate(FrameRate) - 4, "60 per second", "text-anchor=\"end\" fill=\"#2a7\"") + "\n";

    auto polyline = [&](const std::vector<double>& v, auto y, const char* style) {
        std::string pts;
        // Each value sits in the middle of its second, at k + 0.5.
        for (size_t k = 0; k < v.size(); ++k) pts += num(xAt(double(k) + 0.5)) + "," + num(y(v[k])) + " ";
        return "<polyline fill=\"none\" " + std::string(style) + " points=\"" + pts + "\"/>\n";
    };
    o += polyline(rate, yRate, "stroke=\"#4e79a7\" stroke-width=\"1.5\" class=\"drawn\"");
    std::vector<double> median, p99;
    for (const Spread& s : r.cpuPerSecond) median.push_back(s.median), p99.push_back(s.p99);
    // p99 goes first, so the median line is painted over it.
    o += polyline(p99, yCpu, "stroke=\"#e15759\" stroke-width=\"1\" class=\"p99\"");
    o += polyline(median, yCpu, "stroke=\"#4e79a7\" stroke-width=\"1.5\" class=\"median\"");
    o += text(Left + plotWidth - 4, cpuTop + 12, "median", "text-anchor=\"end\" fill=\"#4e79a7\"");
    o += text(Left + plotWidth - 54, cpuTop + 12, "p99", "text-anchor=\"end\" fill=\"#e15759\"") + "\n";

    // Skipped when no second qualified or the index falls outside the plotted rates.
    if (r.worstSecond >= 0 && size_t(r.worstSecond) < rate.size()) {
        const size_t w = size_t(r.worstSecond);
        const double x = xAt(double(w) + 0.5), y = yRate(rate[w]);
        char label[96];
        std::snprintf(label, sizeof label, "worst second: %d of %d at %.0f s", r.seconds[w].drawn, r.seconds[w].due,
                      t0 + double(w));
        // The marker's dotted line crosses both panels; its label is pulled left to 200 units
        // inside the plot's right edge and up to just above the rate panel's bottom.
        o += "<g class=\"worst\"><circle cx=\"" + num(x) + "\" cy=\"" + num(y) +
             "\" r=\"5\" fill=\"none\" stroke=\"#e15759\" stroke-width=\"2\"/>" +
             line(x, rateTop, x, cpuBottom, "stroke=\"#e15759\" stroke-dasharray=\"2 3\"") +
             text(std::min(x + 8, Left + plotWidth - 200), std::min(y + 16, rateBottom - 4), label,
                  "fill=\"#e15759\"") +
             "</g>\n";
    }
    o += "</svg>\n";
    return o;
}
