// The playback benchmark's statistics.
#include "app/benchmark_stats.h"

#include <algorithm>
#include <cmath>

#include "core/clock.h"
#include "timeline/script.h"

// Works on its own copy of the values, which it sorts; an empty input returns a default Spread.
Spread spreadOf(std::vector<double> values) {
    Spread s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    // Even counts average the middle two: 1, 2, 3, 4 gives 2.5.
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    // Nearest rank: the smallest value with at least 99 % of the values at or below it.
    size_t rank = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(n)));
    // n = 10 gives rank ceil(9.9) = 10, the largest value; n = 150 gives rank 149, values[148].
    s.p99 = values[std::clamp<size_t>(rank, 1, n) - 1];
    return s;
}

SectionPlan timelineSections(const TimelineScript& script) {
    SectionPlan plan;
    // Markers take precedence when the script has any; otherwise each enabled track's start frame
    // opens a section.
    plan.fromMarkers = !script.markers.empty();
    if (plan.fromMarkers) {
        for (int16_t m : script.markers) plan.starts.push_back(m);
    } else {
        for (const Track& t : script.tracks)
            if (t.enabled) plan.starts.push_back(t.startFrame);
    }
    // Sorted and deduplicated, so tracks starting on the same frame share one section.
    std::sort(plan.starts.begin(), plan.starts.end());
    plan.starts.erase(std::unique(plan.starts.begin(), plan.starts.end()), plan.starts.end());
    return plan;
}

PlaybackStats::PlaybackStats(int32_t firstFrame, int32_t endFrame, SectionPlan sections, int32_t width,
                             int32_t height, std::string title)
    : first_(firstFrame), end_(std::max(firstFrame, endFrame)), width_(width), height_(height),
      title_(std::move(title)), fromMarkers_(sections.fromMarkers) {
    // The first section always starts at first_; starts at or before it, or at or past end_, are
    // dropped, which keeps bounds_ ascending and unique.
    bounds_.push_back(first_);
    for (int32_t s : sections.starts)
        if (s > first_ && s < end_) bounds_.push_back(s);
    // One drawn flag per frame of the stretch, indexed from first_.
    drawn_.assign(static_cast<size_t>(end_ - first_), 0);
    filled_.assign(drawn_.size(), 0);
    sectionSamples_.resize(bounds_.size());
    sectionCleared_.assign(bounds_.size(), 0);
    sectionFillFrames_.assign(bounds_.size(), 0);
}

int32_t PlaybackStats::sectionOf(int32_t frame) const {
    // The first bound above frame, minus one: with bounds 0, 600 and 1200, frame 600 lands in
    // section 1 and frame 599 in section 0.
    auto it = std::upper_bound(bounds_.begin(), bounds_.end(), frame);
    return static_cast<int32_t>(it - bounds_.begin()) - 1;
}

void PlaybackStats::frameDrawn(int32_t frame) {
    if (frame < first_ || frame >= end_) return;
    // A flag, so a frame drawn twice counts once; frames outside the stretch are ignored.
    drawn_[static_cast<size_t>(frame - first_)] = 1;
}

void PlaybackStats::frameCpu(const FrameCpu& cpu, int32_t frame) {
    // Kept for any frame: the report uses every record for the totals but only frames inside the
    // due stretch for the per-second spreads.
    cpu_.push_back(cpu);
    cpuFrame_.push_back(frame);
}

// Matches the stored "type command" name piece by piece without building a string; unknown names
// are appended, so earlier indices never change.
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
    // Set before the range check, so the report shows fill output even when no measured frame fell
    // inside the stretch.
    fill_ = true;
    // Only the first fill measured for a frame counts.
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
        // Per-section sample vectors grow as new command indices appear; report pads them to the
        // full count.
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
    // The clock frame itself is due, so the end is one past it, clamped to the stretch; 64 bits
    // keep clockFrame + 1 from overflowing. A stretch of 0 to 600 with the clock at 299 gives
    // dueEnd 300 and an incomplete run.
    r.dueEnd = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(clockFrame) + 1, first_, end_));
    r.complete = r.dueEnd == end_;
    const int32_t dueCount = r.dueEnd - first_;
    r.due = dueCount;
    for (int32_t i = 0; i < dueCount; ++i) r.drawn += drawn_[static_cast<size_t>(i)];

    // Chunks of FrameRate frames from first_: 150 due frames at a FrameRate of 60 give seconds of
    // 60, 60 and 30.
    for (int32_t k = 0; k * FrameRate < dueCount; ++k) {
        SecondCount s;
        s.due = std::min(FrameRate, dueCount - k * FrameRate);
        for (int32_t i = 0; i < s.due; ++i) s.drawn += drawn_[static_cast<size_t>(k * FrameRate + i)];
        r.seconds.push_back(s);
    }
    const bool anyFull =
        std::any_of(r.seconds.begin(), r.seconds.end(), [](const SecondCount& s) { return s.due == FrameRate; });
    for (size_t k = 0; k < r.seconds.size(); ++k) {
        // When any full second exists, partial seconds cannot be the worst; the strict comparison
        // keeps the earlier second on ties.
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
        // Sections starting at or after dueEnd are left out, so r.sections can be shorter than
        // bounds_.
        if (s.due == 0) continue;
        for (int32_t f = s.firstFrame; f < dueUntil; ++f) s.drawn += drawn_[static_cast<size_t>(f - first_)];
        s.fillFrames = sectionFillFrames_[i];
        s.clearedPixels = sectionCleared_[i];
        s.commandSamples = sectionSamples_[i];
        // Padded so that index c lines up with r.commands, even for commands first seen after this
        // section ended.
        s.commandSamples.resize(commands_.size(), 0);
        for (uint64_t v : s.commandSamples) s.samples += v;
        // The report-wide fill totals sum only the sections kept.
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
    std::vector<std::vector<double>> perSecond(r.seconds.size());
    for (size_t i = 0; i < cpu_.size(); ++i) {
        const int32_t f = cpuFrame_[i];
        // Per-second spreads use only frames inside the due stretch; the index stays below
        // seconds.size() because f is below dueEnd.
        if (f == NoFrame || f < first_ || f >= r.dueEnd) continue;
        perSecond[static_cast<size_t>((f - first_) / FrameRate)].push_back(cpu_[i].totalMs());
    }
    for (std::vector<double>& v : perSecond) r.cpuPerSecond.push_back(spreadOf(std::move(v)));
    r.cpuTotal = spreadOf(std::move(total));
    r.cpuCommands = spreadOf(std::move(commands));
    r.cpuSwap = spreadOf(std::move(swap));
    r.cpuRest = spreadOf(std::move(rest));
    return r;
}
