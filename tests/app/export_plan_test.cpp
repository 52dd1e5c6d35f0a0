// The export plan's pieces: even splits, boundaries moved to cheap frames, commands.
#include "app/export_plan.h"

#include <gtest/gtest.h>

#include <cmath>

using Pieces = std::vector<std::pair<int32_t, int32_t>>;

TEST(ExportPlan, FramesSplitEvenlyAndCoverTheStretch) {
    EXPECT_EQ(splitFrames(0, 10, 3), (Pieces{{0, 2}, {3, 5}, {6, 9}}));
    EXPECT_EQ(splitFrames(240, 600, 4), (Pieces{{240, 329}, {330, 419}, {420, 509}, {510, 599}}));
    EXPECT_EQ(splitFrames(5, 6, 1), (Pieces{{5, 5}}));
    EXPECT_TRUE(splitFrames(0, 3, 4).empty());  // fewer frames than pieces
    EXPECT_TRUE(splitFrames(0, 10, 0).empty());
}

TEST(ExportPlan, BoundariesMoveOffFramesWhoseCatchingUpDraws) {
    // Frames 0..99; a copy into texture 1 at frame 40 is drawn with from 41 to 60.
    CarryLog log;
    log.frames.assign(100, {CarryEvent{CarryOp::WriteWhole, {CarryKind::Screen, 0}}});
    log.frames[40].push_back({CarryOp::Read, {CarryKind::Screen, 0}});
    log.frames[40].push_back({CarryOp::WriteWhole, {CarryKind::Texture, 1}});
    for (int f = 41; f <= 60; ++f) log.frames[size_t(f)].push_back({CarryOp::Read, {CarryKind::Texture, 1}});
    const Pieces even = splitFrames(0, 100, 2);
    ASSERT_EQ(even, (Pieces{{0, 49}, {50, 99}}));
    // A boundary at 50 would draw frame 40; one at 40 draws nothing, and 61 neither but
    // is farther from even.
    EXPECT_EQ(cheapBoundaries(log, even, 0.5), (Pieces{{0, 39}, {40, 99}}));
    // Held to stay near even, it keeps the split and draws.
    EXPECT_EQ(cheapBoundaries(log, even, 0.05), even);
    // Nothing carried (every frame clears the screen): the even split stands.
    CarryLog plain;
    plain.frames.assign(100, {CarryEvent{CarryOp::WriteWhole, {CarryKind::Screen, 0}}});
    EXPECT_EQ(cheapBoundaries(plain, splitFrames(0, 100, 4), 0.75), splitFrames(0, 100, 4));
}

TEST(ExportPlan, CommandsKeepTheChoicesAndNameTheirStretchExactly) {
    const std::vector<std::string> args = {"--window",   "640x480", "--export-plan", "8",      "/shared",
                                           "--from",     "10",      "--to",          "20",     "--video-only",
                                           "--lossless"};
    const std::vector<std::string> cmd = stretchCommand("/usr/bin/gltolv", args, "/shared/stretch-003.mkv", 1234,
                                                        1299, {{7, 9}, {1200, 1233}});
    const std::vector<std::string> want = {"/usr/bin/gltolv", "--window", "640x480", "--video-only", "--lossless",
                                           "--export", "/shared/stretch-003.mkv", "--from", "20.566667", "--to",
                                           "21.666667", "--replay-draw", "7-9,1200-1233"};
    EXPECT_EQ(cmd, want);
    // The seconds name the frames once multiplied by 60 and rounded.
    EXPECT_EQ(int(std::lround(20.566667 * 60)), 1234);
    EXPECT_EQ(int(std::lround(21.666667 * 60)), 1300);
    // A stretch from the start has nothing to catch up with; none drawn is said.
    const auto first = stretchCommand("g", {"--export-plan", "2"}, "o.mkv", 0, 9, {});
    EXPECT_EQ(first, (std::vector<std::string>{"g", "--export", "o.mkv", "--from", "0.000000", "--to", "0.166667"}));
    const auto later = stretchCommand("g", {"--export-plan", "2"}, "o.mkv", 10, 19, {});
    EXPECT_EQ(later.back(), "none");
}
