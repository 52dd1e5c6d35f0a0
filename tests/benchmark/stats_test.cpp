// The benchmark's statistics on made-up frame sequences: nothing here is timed.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "app/benchmark_report.h"
#include "app/benchmark_stats.h"
#include "timeline/script.h"

namespace {
// Half-open from..to in steps of step. For example, range(2, 180, 2) gives 2, 4, …, 178: 89
// values.
std::vector<int32_t> range(int32_t from, int32_t to, int32_t step = 1) {
    std::vector<int32_t> v;
    for (int32_t f = from; f < to; f += step) v.push_back(f);
    return v;
}

// A copy of v with every occurrence of each value in gone removed, in the original order.
std::vector<int32_t> without(std::vector<int32_t> v, std::vector<int32_t> gone) {
    std::erase_if(v, [&](int32_t f) { return std::find(gone.begin(), gone.end(), f) != gone.end(); });
    return v;
}

// One expected report section: first frame, end frame (exclusive), frames due, frames drawn.
struct SectionExpect {
    int32_t first, end, due, drawn;
};
}  // namespace

// The median averages the two middle values when the count is even, and p99 is the sorted value at
// rank ceil(0.99·n). For example, {4, 1, 3, 2} gives median (2 + 3) / 2 = 2.5 and rank ceil(3.96)
// = 4, the value 4. With no values both are 0. The 101 values give rank ceil(99.99) = 100, which
// is still a 1.
TEST(BenchmarkSpread, MedianAndNearestRankP99) {
    struct Case {
        std::vector<double> values;
        double median, p99;
    };
    std::vector<double> hundred(100), twoHundred(200);
    std::iota(hundred.begin(), hundred.end(), 1.0);
    // The values are filled from the back, so they read 200 down to 1. The expected 198 shows that
    // spreadOf sorts its input.
    std::iota(twoHundred.rbegin(), twoHundred.rend(), 1.0);  // given in descending order
    const Case cases[] = {
        {{}, 0, 0},
        {{5}, 5, 5},
        {{3, 1, 2}, 2, 3},
        {{4, 1, 3, 2}, 2.5, 4},
        {hundred, 50.5, 99},      // rank ceil(99) = 99
        {twoHundred, 100.5, 198},  // rank ceil(198) = 198
        {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
          1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
          1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 50},
         1, 1},  // 101 values: the one slow frame is above the 99th percentile
    };
    for (const Case& c : cases) {
        Spread s = spreadOf(c.values);
        EXPECT_DOUBLE_EQ(s.median, c.median) << c.values.size() << " values";
        EXPECT_DOUBLE_EQ(s.p99, c.p99) << c.values.size() << " values";
    }
}

// Without markers, sections start at the distinct start frames of enabled tracks, sorted: 300, 0,
// 120, 120 gives 0, 120, 300. Markers, when present, replace those starts and are sorted and
// deduplicated the same way: 896, 0, 1792, 896 gives 0, 896, 1792.
TEST(BenchmarkSections, FromMarkersWhenThereAreAnyOtherwiseFromTrackStarts) {
    TimelineScript script;
    auto track = [](int32_t start, bool enabled) {
        Track t;
        t.startFrame = start;
        t.length = 10;
        t.enabled = enabled;
        return t;
    };
    script.tracks = {track(300, true), track(0, true), track(120, true), track(120, true), track(60, false)};
    SectionPlan plan = timelineSections(script);
    EXPECT_FALSE(plan.fromMarkers);
    EXPECT_EQ(plan.starts, (std::vector<int32_t>{0, 120, 300}));  // the disabled track's start is not one
    script.markers = {896, 0, 1792, 896};
    plan = timelineSections(script);
    EXPECT_TRUE(plan.fromMarkers);
    EXPECT_EQ(plan.starts, (std::vector<int32_t>{0, 896, 1792}));
}

// Due is min(clockFrame + 1, end) − first, and complete is true when clockFrame + 1 reaches end.
// For example, the Escape case has clock 89 and end 600, so 90 frames are due and the stretch is
// incomplete. Seconds are 60-frame blocks from first, with the last block partial. Only frames
// inside the stretch count, each once. Sections are the plan's starts clipped to the stretch.
TEST(BenchmarkStats, CountsFramesDueAndDrawnPerSecondAndSection) {
    struct Case {
        const char* what;
        int32_t first, end;
        SectionPlan plan;
        std::vector<int32_t> drawn;  // in the order presented
        int32_t clockFrame;          // where the clock was at the end
        int64_t due, drawnCount;
        bool complete;
        std::vector<std::pair<int32_t, int32_t>> seconds;  // due, drawn
        int32_t worstSecond;
        std::vector<SectionExpect> sections;
    };
    const Case cases[] = {
        {"every frame after the first (the clock loop waits for the frame to advance)", 0, 120, {true, {0}},
         range(1, 120), 120, 120, 119, true, {{60, 59}, {60, 60}}, 0, {{0, 120, 120, 119}}},
        {"a clock that jumps two frames every time draws half", 0, 180, {true, {0, 60}}, range(2, 180, 2), 181, 180,
         89, true, {{60, 29}, {60, 30}, {60, 30}}, 0, {{0, 60, 60, 29}, {60, 180, 120, 60}}},
        {"a slow second in the middle is the worst", 60, 240, {true, {}},
         without(range(61, 240), range(130, 160)), 239, 180, 149, true, {{60, 59}, {60, 30}, {60, 60}}, 1,
         {{60, 240, 180, 149}}},
        {"equal seconds: the earliest is the worst", 0, 120, {true, {}}, without(range(0, 120), {10, 70}), 119, 120,
         118, true, {{60, 59}, {60, 59}}, 0, {{0, 120, 120, 118}}},
        {"Escape: due up to the clock's frame; only full seconds compete", 0, 600, {true, {0, 60}},
         without(range(1, 90), {61, 62, 63}), 89, 90, 86, false, {{60, 59}, {30, 27}}, 0,
         {{0, 60, 60, 59}, {60, 600, 30, 27}}},
        {"a stretch shorter than a second has its one partial second", 30, 75, {false, {0, 40, 50, 100}},
         range(31, 75), 80, 45, 44, true, {{45, 44}}, 0, {{30, 40, 10, 9}, {40, 50, 10, 10}, {50, 75, 25, 25}}},
        {"frames outside the stretch and frames presented twice count once or not at all", 10, 70, {true, {0, 40}},
         {5, 9, 11, 12, 12, 13, 40, 40, 69, 70, 71}, 70, 60, 5, true, {{60, 5}}, 0,
         {{10, 40, 30, 3}, {40, 70, 30, 2}}},
        {"nothing drawn yet", 0, 120, {true, {0}}, {}, 0, 1, 0, false, {{1, 0}}, 0, {{0, 120, 1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The window size and title only label the report; they play no part in the counts.
        PlaybackStats stats(c.first, c.end, c.plan, 640, 480, "TEST");
        for (int32_t f : c.drawn) stats.frameDrawn(f);
        // The report is built from frames already passed to frameDrawn and the clock frame given
        // here.
        BenchmarkReport r = stats.report(c.clockFrame);
        EXPECT_EQ(r.due, c.due);
        EXPECT_EQ(r.drawn, c.drawnCount);
        EXPECT_EQ(r.complete, c.complete);
        ASSERT_EQ(r.seconds.size(), c.seconds.size());
        for (size_t k = 0; k < c.seconds.size(); ++k) {
            EXPECT_EQ(r.seconds[k].due, c.seconds[k].first) << "second " << k;
            EXPECT_EQ(r.seconds[k].drawn, c.seconds[k].second) << "second " << k;
        }
        EXPECT_EQ(r.worstSecond, c.worstSecond);
        EXPECT_EQ(r.sectionsFromMarkers, c.plan.fromMarkers);
        ASSERT_EQ(r.sections.size(), c.sections.size());
        // Each section's due and drawn counts must add up to the report's totals, so the sections
        // cover the stretch without overlap.
        int64_t sectionDue = 0, sectionDrawn = 0;
        for (size_t i = 0; i < c.sections.size(); ++i) {
            EXPECT_EQ(r.sections[i].firstFrame, c.sections[i].first) << "section " << i;
            EXPECT_EQ(r.sections[i].endFrame, c.sections[i].end) << "section " << i;
            EXPECT_EQ(r.sections[i].due, c.sections[i].due) << "section " << i;
            EXPECT_EQ(r.sections[i].drawn, c.sections[i].drawn) << "section " << i;
            sectionDue += r.sections[i].due;
            sectionDrawn += r.sections[i].drawn;
        }
        EXPECT_EQ(sectionDue, r.due);
        EXPECT_EQ(sectionDrawn, r.drawn);
    }
}

// Each part gets its own spread, and the total's spread is taken over each frame's sum, not by
// adding the parts' spreads. Frames 1 to 99 total 4 to 102 and frame 100 totals 152. The median is
// therefore (53 + 54) / 2 and rank 99 falls on 102.
TEST(BenchmarkStats, CpuSpreadsPerPart) {
    PlaybackStats stats(0, 600, {true, {0}}, 320, 240);
    for (int i = 1; i <= 100; ++i) {
        FrameCpu c;
        c.commandsMs = i;          // 1..100
        c.swapMs = 2;
        c.restMs = i == 100 ? 50 : 1;
        stats.frameCpu(c);
    }
    BenchmarkReport r = stats.report(600);
    EXPECT_EQ(r.cpuFrames, 100);
    EXPECT_DOUBLE_EQ(r.cpuCommands.median, 50.5);
    EXPECT_DOUBLE_EQ(r.cpuCommands.p99, 99);
    EXPECT_DOUBLE_EQ(r.cpuSwap.median, 2);
    EXPECT_DOUBLE_EQ(r.cpuSwap.p99, 2);
    EXPECT_DOUBLE_EQ(r.cpuRest.median, 1);
    EXPECT_DOUBLE_EQ(r.cpuRest.p99, 1);
    EXPECT_DOUBLE_EQ(r.cpuTotal.median, 53.5);  // 3 + 50.5
    EXPECT_DOUBLE_EQ(r.cpuTotal.p99, 102);      // 99 + 2 + 1; the last frame's 152 is the top 1 %
}

// A frame given with its CPU time places it in that frame's second. NoFrame, frames before the
// stretch and frames past the clock go only into the totals: 11 + 1 + 3 = 15. Second 0 holds 1 to
// 10 and 40: its median is the 6th value and p99 rank ceil(10.89) = 11 gives 40. Whole numbers are
// written to the JSON without decimals.
TEST(BenchmarkStats, CpuPerSecondGoesByTheFramesSecond) {
    // Stretch 60..240: three seconds, the clock at frame 179 (two seconds due).
    PlaybackStats stats(60, 240, {true, {60}}, 320, 240);
    auto add = [&](double ms, int32_t frame) {
        FrameCpu c;
        c.commandsMs = ms;
        stats.frameCpu(c, frame);
    };
    for (int i = 0; i < 10; ++i) add(1 + i, 60 + i);  // second 0: 1..10
    add(40, 119);                                     // second 0's last frame
    add(7, 120);                                      // second 1
    add(500, PlaybackStats::NoFrame);                 // counted in the totals only
    add(900, 59);                                     // before the stretch
    add(900, 180);                                    // not due yet
    BenchmarkReport r = stats.report(179);
    ASSERT_EQ(r.seconds.size(), 2u);
    ASSERT_EQ(r.cpuPerSecond.size(), 2u);
    EXPECT_DOUBLE_EQ(r.cpuPerSecond[0].median, 6);  // 1..10 and 40
    EXPECT_DOUBLE_EQ(r.cpuPerSecond[0].p99, 40);
    EXPECT_DOUBLE_EQ(r.cpuPerSecond[1].median, 7);
    EXPECT_EQ(r.cpuFrames, 15);
    EXPECT_NE(benchmarkJson(r).find("\"cpuPerSecond\": [{\"median\": 6, \"p99\": 40}, {\"median\": 7, \"p99\": 7}]"),
              std::string::npos)
        << benchmarkJson(r);
}

// Commands are merged by type and command in the order first seen. A second frameFill for a frame
// already measured is ignored. FULLSCREENPOLY gets 1000 + 1000 + 3000 + 1000 = 6000 samples over 4
// calls at 0.25 ms each. STATE clears 1000 pixels twice. MOVELIST gets 500 + 500 + 250 = 1250
// samples. Each section's commandSamples lists the samples per command in that order.
TEST(BenchmarkStats, FillPerCommandAndSection) {
    PlaybackStats stats(0, 120, {true, {0, 60}}, 100, 10);  // a screen is 1000 pixels
    stats.measureFill();
    auto frame = [](uint64_t poly) {
        return std::vector<CommandFill>{{"GL", "STATE", 0, 1000, 0.5},
                                        {"GL", "FULLSCREENPOLY", poly, 0, 0.25},
                                        {"MOVELIST", "RENDER", 500, 0, 1.0},
                                        {"GL", "FULLSCREENPOLY", 1000, 0, 0.25}};
    };
    stats.frameDrawn(1);
    stats.frameFill(1, frame(1000));
    stats.frameDrawn(2);
    stats.frameFill(2, frame(3000));
    stats.frameFill(2, frame(9999));  // the same frame again: not counted
    stats.frameDrawn(61);
    stats.frameFill(61, {{"MOVELIST", "RENDER", 250, 0, 1.0}});
    BenchmarkReport r = stats.report(119);
    ASSERT_TRUE(r.fill);
    EXPECT_EQ(r.fillFrames, 3);
    ASSERT_EQ(r.commands.size(), 3u);
    EXPECT_EQ(r.commands[0].name, "GL STATE");
    EXPECT_EQ(r.commands[0].calls, 2u);
    EXPECT_EQ(r.commands[0].clearedPixels, 2000u);
    EXPECT_EQ(r.commands[1].name, "GL FULLSCREENPOLY");
    EXPECT_EQ(r.commands[1].calls, 4u);
    EXPECT_EQ(r.commands[1].samples, 6000u);
    EXPECT_DOUBLE_EQ(r.commands[1].cpuMs, 1.0);
    EXPECT_EQ(r.commands[2].name, "MOVELIST RENDER");
    EXPECT_EQ(r.commands[2].samples, 1250u);
    EXPECT_EQ(r.fillSamples, 7250u);
    EXPECT_EQ(r.fillCleared, 2000u);
    ASSERT_EQ(r.sections.size(), 2u);
    EXPECT_EQ(r.sections[0].fillFrames, 2);
    EXPECT_EQ(r.sections[0].samples, 7000u);
    EXPECT_EQ(r.sections[0].commandSamples, (std::vector<uint64_t>{0, 6000, 1000}));
    EXPECT_EQ(r.sections[1].fillFrames, 1);
    EXPECT_EQ(r.sections[1].samples, 250u);
    EXPECT_EQ(r.sections[1].commandSamples, (std::vector<uint64_t>{0, 0, 250}));

    const std::string table = benchmarkTable(r);
    EXPECT_NE(table.find("GL FULLSCREENPOLY"), std::string::npos) << table;
    // 6000 samples over 3 measured frames gives 2000 per frame.
    EXPECT_NE(table.find("2000"), std::string::npos) << table;   // 6000 pixels over 3 frames
    EXPECT_NE(table.find("2.417"), std::string::npos) << table;  // total: 7250 / 3 / 1000 screens
    const std::string json = benchmarkJson(r);
    EXPECT_NE(json.find("\"fill\": {"), std::string::npos) << json;
    EXPECT_NE(json.find("\"overdraw\": 2.41667"), std::string::npos) << json;
}

// Markers are not used here, so the section text names track starts. Frames 1 to 149 without 50
// and 51 gives 147 drawn. Second 0 misses frames 0, 50 and 51, so 57 of its 60 frames are drawn.
// The clock at 150 reaches the end: 150 frames due.
TEST(BenchmarkStats, TableAndJsonCarryTheCounts) {
    PlaybackStats stats(0, 150, {false, {0, 100}}, 640, 480, "QUORIL");
    for (int32_t f : without(range(1, 150), {50, 51})) stats.frameDrawn(f);
    BenchmarkReport r = stats.report(150);
    const std::string table = benchmarkTable(r);
    for (const char* text : {"QUORIL, window 640x480", "frames due      150", "frames drawn    147",
                             "drawn/due       98.00 %", "worst second    0.000-1.000 s: 57 of 60 frames drawn",
                             "one per distinct track start", "timeline commands", "swap (present)",
                             "rest (clock loop, spectrum, overlay)"})
        EXPECT_NE(table.find(text), std::string::npos) << text << "\n" << table;
    EXPECT_EQ(table.find("fill per command"), std::string::npos);
    const std::string json = benchmarkJson(r);
    for (const char* text : {"\"framesDue\": 150", "\"framesDrawn\": 147", "\"drawnPerSecond\": [57, 60, 30]",
                             "\"duePerSecond\": [60, 60, 30]", "\"sectionsFrom\": \"trackStarts\"",
                             "\"worstSecond\": {\"index\": 0"})
        EXPECT_NE(json.find(text), std::string::npos) << text << "\n" << json;
    EXPECT_EQ(json.find("\"fill\""), std::string::npos);
}
