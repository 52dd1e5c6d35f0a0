// The playback benchmark's statistics: frames due and drawn per second and per
// section, CPU time per drawn frame and, with --fill, the pixels each command draws.
// No clock and no GL: the player's hooks (app/benchmark.h) feed it what they measure,
// the tests feed it made-up frames.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup_times.h"

struct TimelineScript;

// Median (the mean of the two middle values for an even count) and 99th percentile
// (nearest rank: the value at rank ceil(0.99 n) of the sorted values); 0 and 0 for none.
struct Spread {
    double median = 0;
    double p99 = 0;
};
Spread spreadOf(std::vector<double> values);

// Where a report's sections start: the script's markers when it has any, otherwise
// every distinct start frame of its enabled tracks. Sorted, without repeats.
struct SectionPlan {
    bool fromMarkers = false;
    std::vector<int32_t> starts;  // frames
};
SectionPlan timelineSections(const TimelineScript& script);

// Main-thread CPU time of one drawn frame, in milliseconds: the timeline commands
// (the interpreter), the swap (present) and the rest (clock loop, spectrum, overlay,
// event handling) since the previous frame was presented.
struct FrameCpu {
    double commandsMs = 0;
    double swapMs = 0;
    double restMs = 0;
    double totalMs() const { return commandsMs + swapMs + restMs; }
};

// What one command (one effect's handler call) drew in a measured frame.
struct CommandFill {
    std::string_view type;     // "GL"
    std::string_view command;  // "FULLSCREENPOLY"
    uint64_t samples = 0;      // fragments that passed (GL_SAMPLES_PASSED)
    uint64_t clearedPixels = 0;  // pixels of the colour buffer a GL STATE CLEAR cleared
    double cpuMs = 0;          // main-thread CPU time of the handler
};

struct SecondCount {
    int32_t due = 0;
    int32_t drawn = 0;
};

struct SectionCount {
    int32_t firstFrame = 0;  // [firstFrame, endFrame)
    int32_t endFrame = 0;
    int32_t due = 0;
    int32_t drawn = 0;
    // --fill, over the frames of the section that were measured:
    int32_t fillFrames = 0;
    uint64_t samples = 0;
    uint64_t clearedPixels = 0;
    std::vector<uint64_t> commandSamples;  // per BenchmarkReport::commands entry
};

struct CommandTotal {
    std::string name;  // "GL FULLSCREENPOLY"
    uint64_t calls = 0;
    uint64_t samples = 0;
    uint64_t clearedPixels = 0;
    double cpuMs = 0;
};

struct BenchmarkReport {
    std::string title;
    int32_t width = 0, height = 0;
    int32_t firstFrame = 0, endFrame = 0;  // the stretch: frames [firstFrame, endFrame)
    int32_t dueEnd = 0;                    // frames before this were due (endFrame when complete)
    bool complete = false;
    int64_t due = 0, drawn = 0;
    std::vector<SecondCount> seconds;      // second k: FrameRate frames from firstFrame + k FrameRate
    std::vector<Spread> cpuPerSecond;      // per second as above: total CPU of its drawn frames that have one
    int32_t worstSecond = -1;              // the full second with the fewest drawn (any, when none is full)
    bool sectionsFromMarkers = false;
    std::vector<SectionCount> sections;    // those with frames due
    int32_t cpuFrames = 0;
    Spread cpuTotal, cpuCommands, cpuSwap, cpuRest;
    bool fill = false;
    int32_t fillFrames = 0;                // drawn frames whose fill was measured
    uint64_t fillSamples = 0, fillCleared = 0;
    std::vector<CommandTotal> commands;    // in order of first appearance
    std::vector<StartupTime> startup;      // start-up steps, ms after the process started

    double ratioPercent() const { return due > 0 ? 100.0 * drawn / due : 0.0; }
};

// The counters of one run. Frames outside the stretch and frames drawn twice count once
// or not at all; nothing here reads a clock.
class PlaybackStats {
public:
    PlaybackStats() = default;
    PlaybackStats(int32_t firstFrame, int32_t endFrame, SectionPlan sections, int32_t width, int32_t height,
                  std::string title = {});

    int32_t firstFrame() const { return first_; }
    int32_t endFrame() const { return end_; }

    // A frame's picture was presented.
    void frameDrawn(int32_t frame);
    // The CPU time of a drawn frame (not every drawn frame has one: the first has no
    // previous present to count from); `frame` places it in its second, when given.
    void frameCpu(const FrameCpu& cpu, int32_t frame = NoFrame);
    static constexpr int32_t NoFrame = INT32_MIN;
    // The report includes fill figures (--fill), even when no frame was measured.
    void measureFill() { fill_ = true; }
    // The fill of a drawn frame, one entry per command call in order.
    void frameFill(int32_t frame, const std::vector<CommandFill>& calls);

    // What was measured when the clock had reached `clockFrame`: the frames from the
    // stretch's first up to clockFrame were due (all of them once clockFrame reaches
    // the stretch's end).
    BenchmarkReport report(int32_t clockFrame) const;

private:
    int32_t sectionOf(int32_t frame) const;
    size_t commandIndex(std::string_view type, std::string_view command);

    int32_t first_ = 0, end_ = 0;
    int32_t width_ = 0, height_ = 0;
    std::string title_;
    bool fromMarkers_ = false;
    std::vector<int32_t> bounds_;  // section starts within the stretch, the first being first_
    std::vector<uint8_t> drawn_;   // per frame of the stretch
    std::vector<FrameCpu> cpu_;
    std::vector<int32_t> cpuFrame_;  // the frame of each cpu_ entry, or NoFrame
    bool fill_ = false;
    std::vector<uint8_t> filled_;  // per frame: its fill was counted
    std::vector<CommandTotal> commands_;
    std::vector<std::vector<uint64_t>> sectionSamples_;  // [section][command]
    std::vector<uint64_t> sectionCleared_;
    std::vector<int32_t> sectionFillFrames_;
};
