// The export plan: stretches, their catching up, their commands, as JSON.
#include "app/export_plan.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/gl_setup.h"
#include "app/replay.h"
#include "app/shell.h"
#include "core/clock.h"
#include "core/json_text.h"
#include "timeline/script.h"

namespace {
// Seconds that name the frame exactly once multiplied by the frame rate and rounded.
std::string frameSeconds(int32_t frame) {
    // Six decimals put the printed seconds within 0.0000005 s of the frame's exact time, far less
    // than half a frame, so multiplying by FrameRate and rounding gives the same frame back.
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", double(frame) / FrameRate);
    return text;
}

std::string programPath() {
    std::error_code ec;
    // The running binary's path is read from the Linux /proc link; if that fails, the commands
    // name the bare program instead.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("gltolv") : self.string();
}

// Words that take the place of an optional argument: not an option.
bool optionalWord(const std::string& w) { return !w.empty() && w[0] != '-'; }
}  // namespace

// Splits the half-open range first..last into inclusive pieces, with boundaries at first +
// total·k/count. The product is taken in 64 bits so it cannot overflow. Example: first 0, last 10,
// count 3 gives boundaries 0, 3, 6, 10 and pieces (0,2), (3,5), (6,9). The result is empty when
// count is below 1 or there are fewer frames than pieces.
std::vector<std::pair<int32_t, int32_t>> splitFrames(int32_t first, int32_t last, int32_t count) {
    std::vector<std::pair<int32_t, int32_t>> out;
    const int64_t total = int64_t(last) - first;
    if (count < 1 || total < count) return out;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t a = first + int32_t(total * k / count), b = first + int32_t(total * (k + 1) / count);
        out.emplace_back(a, b - 1);
    }
    return out;
}

std::vector<std::pair<int32_t, int32_t>> cheapBoundaries(const CarryLog& log,
                                                         const std::vector<std::pair<int32_t, int32_t>>& pieces,
                                                         double slack) {
    const size_t n = pieces.size();
    if (n < 2) return pieces;
    const int32_t first = pieces.front().first, end = pieces.back().second + 1;
    const double even = double(end - first) / double(n);
    // Stretch lengths are limited to even·(1−slack) rounded down and even·(1+slack) rounded up.
    // With even 100 and slack 0.75, that is 25 to 175 frames; neither limit goes below 1.
    const int32_t shortest = std::max<int32_t>(1, int32_t(even * (1.0 - slack)));
    const int32_t longest = std::max<int32_t>(shortest, int32_t(std::ceil(even * (1.0 + slack))));
    // What catching up draws for a stretch starting at each frame.
    const int32_t span = end - first;
    // drawCost is indexed by the offset from first. Offset 0 stays 0 because a stretch at the
    // start has nothing to catch up. Every other start is priced for a stretch of the longest
    // allowed length, clipped at the end.
    std::vector<int64_t> drawCost(size_t(span) + 1, 0);
    for (int32_t b = first + 1; b < end; ++b)
        drawCost[size_t(b - first)] =
            frameRangesCount(framesToDraw(log, b, std::min(end - 1, b + longest - 1), flareSettleFrames()));
    // Least drawing first, then the least squared distance from even stretches.
    struct Best {
        int64_t drawn = INT64_MAX;
        double uneven = 0;
        int32_t from = -1;
    };
    // best[k][b] is the cheapest way for k stretches to cover offsets 0..b−1; from holds where the
    // k-th of them starts. The table takes (n+1)·(span+1) entries.
    std::vector<std::vector<Best>> best(n + 1, std::vector<Best>(size_t(span) + 1));
    best[0][0] = {0, 0, -1};
    for (size_t k = 1; k <= n; ++k) {
        for (int32_t b = 1; b <= span; ++b) {
            // The last stretch must end exactly at the end, so other ends are not worth filling
            // for k == n.
            if (k == n && b != span) continue;
            Best& here = best[k][size_t(b)];
            // Only starts a that give the stretch a length b−a between shortest and longest are
            // tried.
            for (int32_t a = std::max(0, b - longest); a <= b - shortest; ++a) {
                const Best& before = best[k - 1][size_t(a)];
                if (before.drawn == INT64_MAX) continue;
                const int64_t drawn = before.drawn + (a > 0 ? drawCost[size_t(a)] : 0);
                const double d = double(b - a) - even;
                const double uneven = before.uneven + d * d;
                // Fewer drawn frames wins; on equal drawing, the smaller sum of squared
                // differences from the even length wins. On a full tie, the earliest start a is
                // kept.
                if (drawn < here.drawn || (drawn == here.drawn && uneven < here.uneven)) here = {drawn, uneven, a};
            }
        }
    }
    // If no chain of allowed lengths reaches the end, the given pieces are returned unchanged.
    if (best[n][size_t(span)].drawn == INT64_MAX) return pieces;
    std::vector<std::pair<int32_t, int32_t>> out(n);
    int32_t b = span;
    // Walks back from the end through the from links to rebuild the stretches in order.
    for (size_t k = n; k > 0; --k) {
        const int32_t a = best[k][size_t(b)].from;
        out[k - 1] = {first + a, first + b - 1};
        b = a;
    }
    return out;
}

std::vector<std::string> stretchCommand(const std::string& program, const std::vector<std::string>& arguments,
                                        const std::string& output, int32_t first, int32_t last,
                                        const std::vector<FrameRange>& drawBefore) {
    std::vector<std::string> cmd{program};
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // --export-plan loses its value, and also a following word that is not an option, which
        // counts as its optional second argument.
        if (a == "--export-plan") {
            ++i;
            if (i + 1 < arguments.size() && optionalWord(arguments[i + 1])) ++i;
            continue;
        }
        if (a == "--from" || a == "--to" || a == "--replay-draw") {
            ++i;
            continue;
        }
        cmd.push_back(a);
    }
    // --to names the frame after the last, because the export treats it as one past the end.
    cmd.insert(cmd.end(), {"--export", output, "--from", frameSeconds(first), "--to", frameSeconds(last + 1)});
    // A stretch starting at frame 0 has nothing to catch up, so it gets no --replay-draw. An empty
    // list is still given, as "none".
    if (first > 0) cmd.insert(cmd.end(), {"--replay-draw", drawBefore.empty() ? "none" : frameRangesText(drawBefore)});
    return cmd;
}

std::string exportPlanJson(const std::vector<PlannedStretch>& stretches, const std::string& folder, int width,
                           int height, int32_t first, int32_t last) {
    std::string j = "{\n  \"folder\": " + jsonText(folder) + ",\n  \"window\": " +
                    jsonText(std::to_string(width) + "x" + std::to_string(height)) +
                    ",\n  \"frameRate\": " + std::to_string(FrameRate) + ",\n  \"firstFrame\": " +
                    std::to_string(first) + ",\n  \"lastFrame\": " + std::to_string(last) +
                    ",\n  \"frames\": " + std::to_string(last - first + 1) + ",\n  \"stretches\": [";
    for (size_t k = 0; k < stretches.size(); ++k) {
        const PlannedStretch& s = stretches[k];
        j += k ? ",\n    {" : "\n    {";
        j += "\"index\": " + std::to_string(k) + ", \"firstFrame\": " + std::to_string(s.first) +
             ", \"lastFrame\": " + std::to_string(s.last) + ", \"frames\": " + std::to_string(s.last - s.first + 1);
        // Catching up always runs from the start; it draws only these frames.
        j += ", \"replayFrom\": " + std::string(s.first > 0 ? "0" : "null");
        j += ", \"replayFrames\": " + std::to_string(s.first);
        j += ", \"replayDrawn\": " + jsonText(frameRangesText(s.drawBefore));
        j += ", \"replayDrawnFrames\": " + std::to_string(frameRangesCount(s.drawBefore));
        j += ", \"drawsFromStart\": " +
             std::string(!s.drawBefore.empty() && s.drawBefore.front().first == 0 ? "true" : "false");
        j += ", \"output\": " + jsonText(s.output);
        j += ", \"command\": [";
        for (size_t i = 0; i < s.command.size(); ++i) j += (i ? ", " : "") + jsonText(s.command[i]);
        j += "]}";
    }
    j += "\n  ]\n}\n";
    return j;
}

int runExportPlan(const PlayerOptions& o, const ExportRequest& r) {
    while (Loading) frameFunction();
    int32_t first = 0, last = 0;
    // last comes back one past the final frame.
    exportFrameRange(r, MainScript.startFrame, MainScript.endFrame, first, last);
    const auto pieces = splitFrames(first, last, o.planStretches);
    if (pieces.empty()) {
        std::fprintf(stderr, "gltolv: %d frames cannot be split into %d stretches\n", last - first, o.planStretches);
        return 2;
    }
    std::error_code ec;
    std::filesystem::path folder = o.planFolder.empty() ? std::filesystem::current_path(ec)
                                                        : std::filesystem::absolute(o.planFolder, ec);
    const std::filesystem::path workDir = std::filesystem::current_path(ec);
    // The scan reaches the final frame and is shared by the boundary search and every stretch's
    // drawBefore.
    const CarryLog log = scanCarry(last - 1);
    // Boundaries may move by up to this share of a stretch to where catching up is cheap.
    constexpr double BoundarySlack = 0.75;
    const auto stretches = cheapBoundaries(log, pieces, BoundarySlack);
    // The program name is dropped, because each command starts with programPath() instead.
    const std::vector<std::string> arguments(r.arguments.begin() + (r.arguments.empty() ? 0 : 1), r.arguments.end());
    std::vector<PlannedStretch> plan;
    const std::string program = programPath();
    for (size_t k = 0; k < stretches.size(); ++k) {
        PlannedStretch s;
        s.first = stretches[k].first;
        s.last = stretches[k].second;
        if (s.first > 0) s.drawBefore = framesToDraw(log, s.first, s.last, flareSettleFrames());
        char name[32];
        // Outputs are named stretch-000.mkv, stretch-001.mkv and so on; past 999 stretches the
        // names simply grow longer.
        std::snprintf(name, sizeof name, "stretch-%03zu.mkv", k);
        s.output = (folder / name).string();
        s.command = stretchCommand(program, arguments, s.output, s.first, s.last, s.drawBefore);
        plan.push_back(std::move(s));
    }
    // last−1 makes the JSON lastFrame inclusive. "folder" is the working directory the commands
    // run in, while the outputs go to the plan folder.
    std::fputs(exportPlanJson(plan, workDir.string(), windowWidth(), windowHeight(), first, last - 1).c_str(), stdout);
    return 0;
}
