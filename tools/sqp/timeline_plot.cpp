// Draws the timeline picture (timeline_plot.h) as SVG text.
#include "tools/sqp/timeline_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "core/clock.h"

namespace {

// Layout in SVG units (pixels at 100 %).
constexpr double LeftMargin = 64, RightMargin = 20;
constexpr double TitleHeight = 26, SecondsAxis = 20, BarsAxis = 18, SectionRow = 18;
constexpr double LaneHeight = 16, LaneGap = 2, RowGap = 4;
constexpr double LoudnessHeight = 56, LegendHeight = 24;
// Label fitting assumes every glyph is 0.6 of the font size wide, which matches the monospace font
// the SVG asks for.
constexpr double FontSize = 10, CharWidth = FontSize * 0.6;  // monospace
constexpr double LabelPadding = 3;
// Twelve units per second, with the width clamped. A 10 s span gets 120, widened to 600; a
// 10-minute span gets 7200, narrowed to 6000.
constexpr double PixelsPerSecond = 12, MinPlotWidth = 600, MaxPlotWidth = 6000;
// Loudness at this level or below draws as an empty strip. From here to 0 dBFS the height grows
// linearly.
constexpr double QuietDb = -60;  // the loudness strip's floor

// Pairs an effect type with its colour. The array order is the legend order and breaks ties in
// trackColour.
struct Kind {
    const char* type;
    const char* colour;
};
constexpr Kind Kinds[] = {{"GL", "#4e79a7"}, {"SPRITE", "#f28e2b"}, {"MOVELIST", "#59a14f"}, {"SCENE3D", "#b07aa1"}};
constexpr const char* OtherColour = "#9c9c9c";  // effect types the player does not know

// Script text is bytes, read as Latin-1: bytes above 127 become the character of
// the same number, in UTF-8 like the rest of the picture.
std::string utf8(const std::string& bytes) {
    // Bytes below 0x80 are copied as they are. Each higher byte becomes two UTF-8 bytes; for
    // example, 0xE9 becomes C3 A9.
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// UTF-8 text for XML: markup characters escaped, control bytes (which XML cannot
// carry) as question marks.
std::string xml(const std::string& s) {
    // Runs on UTF-8 text, so bytes of 0x80 and above pass through unchanged. Only bytes below 0x20
    // are replaced.
    std::string out;
    for (unsigned char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c < 0x20 ? '?' : char(c);
        }
    }
    return out;
}

std::string num(double v) {
    char buf[32];
    // Two decimals, then trailing zeros and a bare point are trimmed: 12.50 gives "12.5" and 3.00
    // gives "3". -0.001 rounds to "-0.00", trims to "-0", and is returned as "0".
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string secondsText(int32_t frame) { return num(double(frame) / FrameRate); }

// The colour of a track: that of the kind most of its effects are.
const char* trackColour(const Track& t) {
    // The strict `>` keeps the earlier kind on a tie, so two GL and two SPRITE effects colour a
    // track as GL. A track matching no kind is grey.
    int best = -1, bestCount = 0;
    for (int k = 0; k < int(std::size(Kinds)); ++k) {
        int n = 0;
        for (const Effect& e : t.effects) n += e.type == Kinds[k].type;
        if (n > bestCount) best = k, bestCount = n;
    }
    return best < 0 ? OtherColour : Kinds[best].colour;
}

// A step of 1, 2 or 5 times a power of ten whose marks lie at least `minPixels` apart.
double niceStep(double unitPixels, double minPixels) {
    // With 12 units per second and a 56-unit minimum, 1 gives 12 and 2 gives 24, but 5 gives 60,
    // so the step is 5 s. Steps never go below 1. The 1e9 cap ends the search when unitPixels is 0
    // or tiny.
    for (double p = 1;; p *= 10)
        for (double m : {1.0, 2.0, 5.0})
            if (m * p * unitPixels >= minPixels || m * p > 1e9) return m * p;
}

}  // namespace

// Each effect becomes "TYPE COMMAND" plus the first non-empty parameter text. Only neighbouring
// identical parts merge into one with a count, so parts that repeat with others between them stay
// separate.
std::string trackLabel(const Track& track) {
    std::vector<std::string> parts;
    std::vector<int> counts;
    for (const Effect& e : track.effects) {
        std::string part = utf8(e.type) + " " + utf8(e.command);
        for (const Param& p : e.params)
            if (!p.text.empty()) {
                part += " " + utf8(p.text);
                break;
            }
        if (!parts.empty() && parts.back() == part) {
            ++counts.back();
        } else {
            parts.push_back(part);
            counts.push_back(1);
        }
    }
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        out += (i ? ", " : "") + parts[i];
        if (counts[i] > 1) out += " \xC3\x97" + std::to_string(counts[i]);
    }
    return out.empty() ? "(no effects)" : out;
}

// Characters as the reader sees them: a UTF-8 sequence counts once.
static size_t charCount(const std::string& s) {
    size_t n = 0;
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx).
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// The result never exceeds maxChars characters. "GL fade" (7 characters) fitted to 5 keeps "GL f"
// and adds the ellipsis. Below 3, a label that does not fit is dropped entirely.
std::string fittedLabel(const std::string& label, int maxChars) {
    if (maxChars <= 0) return {};
    if (charCount(label) <= size_t(maxChars)) return label;
    if (maxChars < 3) return {};
    // Keep maxChars - 1 characters, never splitting a UTF-8 sequence, then the ellipsis.
    size_t kept = 0, i = 0;
    while (i < label.size()) {
        size_t len = 1;
        while (i + len < label.size() && (static_cast<unsigned char>(label[i + len]) & 0xC0) == 0x80) ++len;
        if (kept + 1 > size_t(maxChars - 1)) break;
        i += len;
        ++kept;
    }
    std::string out = label.substr(0, i);
    while (!out.empty() && (out.back() == ' ' || out.back() == ',')) out.pop_back();
    return out + "\xE2\x80\xA6";
}

// Greedy lane packing for one layer. Tracks are sorted by start (the stable sort keeps index order
// on ties), and each goes into the lowest lane whose last frame lies before its first. A track
// covers startFrame through startFrame + length inclusive, so one spanning 0–10 and another
// starting at 10 take two lanes.
std::vector<PlotLane> placeInLanes(const TimelineScript& script, int32_t layer) {
    std::vector<size_t> order;
    for (size_t i = 0; i < script.tracks.size(); ++i)
        if (script.tracks[i].layer == layer) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return script.tracks[a].startFrame < script.tracks[b].startFrame;
    });
    std::vector<int64_t> laneEnds;  // last frame drawn in each lane
    std::vector<PlotLane> out;
    for (size_t i : order) {
        const Track& t = script.tracks[i];
        // A negative length counts as 0, so such a track covers just its start frame.
        const int64_t first = t.startFrame, last = int64_t(t.startFrame) + std::max(0, t.length);
        int lane = 0;
        while (size_t(lane) < laneEnds.size() && laneEnds[size_t(lane)] >= first) ++lane;
        // When no lane is free, a new one is opened. Either way, the chosen lane now ends at this
        // track's last frame.
        if (size_t(lane) == laneEnds.size()) laneEnds.push_back(last);
        laneEnds[size_t(lane)] = last;
        out.push_back({i, lane});
    }
    return out;
}

std::string timelinePlotSvg(const PlotInput& in) {
    const TimelineScript& s = in.script;
    // The time shown: the script's start to end, widened to every track.
    int64_t firstFrame = std::min(s.startFrame, s.endFrame), endFrame = std::max(s.startFrame, s.endFrame);
    for (const Track& t : s.tracks) {
        firstFrame = std::min<int64_t>(firstFrame, t.startFrame);
        endFrame = std::max<int64_t>(endFrame, int64_t(t.startFrame) + std::max(0, t.length) + 1);
    }
    for (int16_t m : s.markers) firstFrame = std::min<int64_t>(firstFrame, m), endFrame = std::max<int64_t>(endFrame, m);
    // An empty span becomes one second long, so the divisions by t1 - t0 below never divide by
    // zero.
    if (endFrame <= firstFrame) endFrame = firstFrame + FrameRate;
    const double t0 = double(firstFrame) / FrameRate, t1 = double(endFrame) / FrameRate;
    const double plotWidth = std::clamp((t1 - t0) * PixelsPerSecond, MinPlotWidth, MaxPlotWidth);
    // Computed from the clamped width, so the whole span fits the plot whatever its length.
    const double pxPerSecond = plotWidth / (t1 - t0);
    const double x0 = LeftMargin, x1 = LeftMargin + plotWidth;
    auto xAt = [&](double seconds) { return x0 + (seconds - t0) * pxPerSecond; };
    auto xFrame = [&](int64_t frame) { return xAt(double(frame) / FrameRate); };

    // Rows: the layers in use, lowest first, each as tall as its lanes.
    std::set<int32_t> layers;
    for (const Track& t : s.tracks) layers.insert(t.layer);
    const bool bars = in.barSeconds > 0;
    // Vertical order from the top: title, seconds axis, an optional bar axis, the section-name
    // row, then one row per layer.
    double y = TitleHeight + SecondsAxis + (bars ? BarsAxis : 0) + SectionRow;
    const double tracksTop = y;
    struct Row {
        int32_t layer;
        double top, height;
        std::vector<PlotLane> lanes;
    };
    std::vector<Row> rows;
    for (int32_t layer : layers) {
        Row r{layer, y, 0, placeInLanes(s, layer)};
        int lanes = 1;
        for (const PlotLane& l : r.lanes) lanes = std::max(lanes, l.lane + 1);
        r.height = lanes * (LaneHeight + LaneGap) - LaneGap;
        y += r.height + RowGap;
        rows.push_back(std::move(r));
    }
    // With no tracks, the track area is still one lane tall.
    const double tracksBottom = std::max(y, tracksTop + LaneHeight);
    const bool music = !in.loudnessDb.empty();
    const double loudTop = tracksBottom + 8;
    // The loudness strip and its 8-unit gap are added only when there is music.
    const double legendTop = loudTop + (music ? LoudnessHeight + 8 : 0);
    const double width = x1 + RightMargin, height = legendTop + LegendHeight;

    std::string o;
    // The data attributes record how t0..t1 maps onto x0..x1 and where the track area starts and
    // ends vertically.
    o += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(width) + "\" height=\"" + num(height) +
         "\" viewBox=\"0 0 " + num(width) + " " + num(height) + "\" font-family=\"DejaVu Sans Mono, monospace\" " +
         "font-size=\"" + num(FontSize) + "\" class=\"timeline\" data-t0=\"" + num(t0) + "\" data-t1=\"" + num(t1) +
         "\" data-x0=\"" + num(x0) + "\" data-x1=\"" + num(x1) + "\" data-top=\"" + num(tracksTop) +
         "\" data-bottom=\"" + num(tracksBottom) + "\">\n";
    // The diagonal hatch pattern overlays disabled tracks and fills the legend's "disabled"
    // swatch.
    o += "<defs><pattern id=\"hatch\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
         "patternTransform=\"rotate(45)\"><line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" stroke=\"#333\" "
         "stroke-width=\"2\"/></pattern></defs>\n";
    o += "<rect width=\"100%\" height=\"100%\" fill=\"#fcfcfa\"/>\n";
    std::string title = s.title.empty() ? "(untitled)" : utf8(s.title);
    o += "<text x=\"" + num(x0) + "\" y=\"17\" font-size=\"14\" font-weight=\"bold\">" + xml(title) + "</text>\n";
    o += "<text x=\"" + num(x1) + "\" y=\"17\" text-anchor=\"end\">" + std::to_string(s.tracks.size()) +
         " tracks, " + num(t1 - t0) + " s</text>\n";

    // Seconds along the top, with faint lines down through the rows.
    const double axisY = TitleHeight + SecondsAxis - 6;
    const double step = niceStep(pxPerSecond, 56);
    o += "<g class=\"seconds\">\n";
    // Starts at the first multiple of the step at or after t0. The 1e-9 lets a mark fall exactly
    // on t1 despite rounding drift.
    for (double t = std::ceil(t0 / step) * step; t <= t1 + 1e-9; t += step) {
        const double x = xAt(t);
        o += "<line x1=\"" + num(x) + "\" y1=\"" + num(axisY + 2) + "\" x2=\"" + num(x) + "\" y2=\"" +
             num(tracksBottom) + "\" stroke=\"#e2e2e2\"/>";
        o += "<text x=\"" + num(x) + "\" y=\"" + num(axisY) + "\" text-anchor=\"middle\">" + num(t) + " s</text>\n";
    }
    o += "</g>\n";
    // Bars: bar 1 starts at the first marker (at the start without markers).
    if (bars) {
        // Bar b starts at origin + b × barSeconds and is labelled b + 1, so bars before the origin
        // get 0 or negative numbers. With origin 2 s, 2-second bars and t0 = 0, firstBar is -1 and
        // is labelled 0 at 0 s.
        const double origin = s.markers.empty() ? double(s.startFrame) / FrameRate : double(s.markers[0]) / FrameRate;
        // Labels on every 1, 2, 4, 8... bars, at least 28 pixels apart.
        long long every = 1;
        while (double(every) * in.barSeconds * pxPerSecond < 28 && every < (1LL << 40)) every *= 2;
        const double barY = axisY + BarsAxis;
        o += "<g class=\"bars\"><text x=\"" + num(x0 - 6) + "\" y=\"" + num(barY) +
             "\" text-anchor=\"end\" fill=\"#666\">bar</text>\n";
        const long long firstBar = (long long)std::ceil((t0 - origin) / in.barSeconds);
        for (long long b = firstBar; origin + double(b) * in.barSeconds <= t1 + 1e-9; ++b) {
            // In C++ the remainder takes the sign of b, so negative multiples of `every` are
            // labelled too.
            if (b % every != 0) continue;
            const double x = xAt(origin + double(b) * in.barSeconds);
            o += "<line x1=\"" + num(x) + "\" y1=\"" + num(barY + 2) + "\" x2=\"" + num(x) + "\" y2=\"" +
                 num(barY + 6) + "\" stroke=\"#666\"/><text x=\"" + num(x) + "\" y=\"" + num(barY) +
                 "\" text-anchor=\"middle\" fill=\"#666\">" + std::to_string(b + 1) + "</text>\n";
        }
        o += "</g>\n";
    }

    // Layer rows with their names at the left.
    o += "<g class=\"layers\">\n";
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        // Every other row is shaded. The shading reaches half a row gap above and below the row so
        // neighbouring shades meet.
        if (i % 2 == 0)
            o += "<rect x=\"" + num(x0) + "\" y=\"" + num(r.top - RowGap / 2) + "\" width=\"" + num(plotWidth) +
                 "\" height=\"" + num(r.height + RowGap) + "\" fill=\"#f0f0ec\"/>";
        o += "<text x=\"" + num(x0 - 6) + "\" y=\"" + num(r.top + LaneHeight - 4) + "\" text-anchor=\"end\">L" +
             std::to_string(r.layer) + "</text>\n";
    }
    o += "</g>\n";

    // The tracks. Each bar carries its whole text as a tooltip and its numbers as data.
    o += "<g class=\"tracks\">\n";
    for (const Row& r : rows) {
        for (const PlotLane& l : r.lanes) {
            const Track& t = s.tracks[l.track];
            const int64_t last = int64_t(t.startFrame) + std::max(0, t.length);
            // The bar reaches the start of the frame after `last`, so a one-frame track still has
            // a width, and it is at least 1 unit wide.
            const double bx = xFrame(t.startFrame), bw = std::max(1.0, xFrame(last + 1) - bx);
            const double by = r.top + l.lane * (LaneHeight + LaneGap);
            const std::string label = trackLabel(t);
            const std::string tip = "layer " + std::to_string(t.layer) + ", " + secondsText(t.startFrame) + " to " +
                                    secondsText(int32_t(last)) + " s" + (t.enabled ? "" : " (disabled)") + ": " +
                                    label;
            o += "<g class=\"track" + std::string(t.enabled ? "" : " disabled") + "\" data-index=\"" +
                 std::to_string(l.track) + "\" data-layer=\"" + std::to_string(t.layer) + "\" data-start=\"" +
                 secondsText(t.startFrame) + "\" data-end=\"" + secondsText(int32_t(last)) + "\" data-effects=\"" +
                 xml(label) + "\"><title>" + xml(tip) + "</title>";
            o += "<rect x=\"" + num(bx) + "\" y=\"" + num(by) + "\" width=\"" + num(bw) + "\" height=\"" +
                 num(LaneHeight) + "\" rx=\"2\" fill=\"" + trackColour(t) + "\"" +
                 (t.enabled ? "" : " fill-opacity=\"0.45\"") + "/>";
            if (!t.enabled)
                o += "<rect x=\"" + num(bx) + "\" y=\"" + num(by) + "\" width=\"" + num(bw) + "\" height=\"" +
                     num(LaneHeight) + "\" fill=\"url(#hatch)\"/>";
            // The number of characters that fit inside the bar after padding on both sides. A bar
            // too narrow for any text gets none.
            const std::string shown = fittedLabel(label, int((bw - 2 * LabelPadding) / CharWidth));
            if (!shown.empty())
                o += "<text x=\"" + num(bx + LabelPadding) + "\" y=\"" + num(by + LaneHeight - 4) +
                     "\" fill=\"" + (t.enabled ? "#fff" : "#222") + "\" pointer-events=\"none\">" + xml(shown) +
                     "</text>";
            o += "</g>\n";
        }
    }
    o += "</g>\n";

    // Markers as lines across, named above the rows.
    o += "<g class=\"markers\">\n";
    const double nameY = tracksTop - 6;
    // A name is drawn only if it starts right of where the previous one ended. Its room runs only
    // to the next marker, or to the plot's right edge after the last one.
    double nameEnd = -1e9;  // right end of the last name drawn, so names never overlap
    for (size_t i = 0; i < s.markers.size(); ++i) {
        const double x = xFrame(s.markers[i]);
        // Names come from sectionNames in marker order. Markers without one are called M1, M2, and
        // so on.
        const std::string name = i < in.sectionNames.size() ? utf8(in.sectionNames[i]) : "M" + std::to_string(i + 1);
        o += "<line x1=\"" + num(x) + "\" y1=\"" + num(nameY - 10) + "\" x2=\"" + num(x) + "\" y2=\"" +
             num(tracksBottom) + "\" stroke=\"#c0392b\" stroke-dasharray=\"4 3\"/>";
        const double nextX = i + 1 < s.markers.size() ? xFrame(s.markers[i + 1]) : x1;
        const double room = std::max(0.0, nextX - x - 6);
        const std::string shown = x + 3 > nameEnd ? fittedLabel(name, int(room / CharWidth)) : "";
        if (!shown.empty()) {
            o += "<text x=\"" + num(x + 3) + "\" y=\"" + num(nameY) + "\" fill=\"#c0392b\"><title>" +
                 xml(name + " from " + secondsText(s.markers[i]) + " s") + "</title>" + xml(shown) + "</text>";
            nameEnd = x + 3 + double(charCount(shown)) * CharWidth;
        }
        o += "\n";
    }
    o += "</g>\n";

    // The music's loudness under the tracks.
    if (music) {
        const double bottom = loudTop + LoudnessHeight;
        std::string points = num(x0) + "," + num(bottom);
        for (size_t i = 0; i < in.loudnessDb.size(); ++i) {
            // Value i belongs to i × loudnessStep seconds from 0 s. Values outside t0..t1 are
            // skipped.
            const double t = double(i) * in.loudnessStep;
            if (t < t0 || t > t1) continue;
            // -60 dB maps to 0, -30 to 0.5 and 0 dBFS to 1. Louder or quieter values are clamped.
            const double level = std::clamp((double(in.loudnessDb[i]) - QuietDb) / -QuietDb, 0.0, 1.0);
            points += " " + num(xAt(t)) + "," + num(bottom - level * LoudnessHeight);
        }
        // The polygon closes on the baseline where the music ends, capped at the plot's right
        // edge, matching its start at x0.
        points += " " + num(std::min(x1, xAt(double(in.loudnessDb.size()) * in.loudnessStep))) + "," + num(bottom);
        o += "<g class=\"loudness\"><rect x=\"" + num(x0) + "\" y=\"" + num(loudTop) + "\" width=\"" +
             num(plotWidth) + "\" height=\"" + num(LoudnessHeight) + "\" fill=\"#f0f0ec\"/>";
        o += "<polygon points=\"" + points + "\" fill=\"#7f8c8d\"><title>music loudness, RMS per " +
             num(in.loudnessStep) + " s, " + num(QuietDb) + " to 0 dBFS</title></polygon>";
        o += "<text x=\"" + num(x0 - 6) + "\" y=\"" + num(loudTop + 12) + "\" text-anchor=\"end\">music</text></g>\n";
    }

    // Legend.
    double lx = x0;
    const double ly = legendTop + 6;
    o += "<g class=\"legend\">";
    for (const Kind& k : Kinds) {
        o += "<rect x=\"" + num(lx) + "\" y=\"" + num(ly) + "\" width=\"12\" height=\"10\" fill=\"" + k.colour +
             "\"/><text x=\"" + num(lx + 16) + "\" y=\"" + num(ly + 9) + "\">" + k.type + "</text>";
        // Moves right past the 12-unit swatch with its 4-unit gap, the text at CharWidth per
        // character, and a 16-unit space.
        lx += 16 + CharWidth * double(std::string(k.type).size()) + 16;
    }
    o += "<rect x=\"" + num(lx) + "\" y=\"" + num(ly) + "\" width=\"12\" height=\"10\" fill=\"" + OtherColour +
         "\"/><text x=\"" + num(lx + 16) + "\" y=\"" + num(ly + 9) + "\">other</text>";
    // Five characters for "other".
    lx += 16 + CharWidth * 5 + 16;
    o += "<rect x=\"" + num(lx) + "\" y=\"" + num(ly) + "\" width=\"12\" height=\"10\" fill=\"url(#hatch)\" "
         "stroke=\"#333\"/><text x=\"" + num(lx + 16) + "\" y=\"" + num(ly + 9) + "\">disabled</text>";
    o += "</g>\n</svg>\n";
    return o;
}
