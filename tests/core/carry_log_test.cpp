// The carry log: which earlier frames a stretch must draw, and its text forms.
#include "core/carry_log.h"

#include <gtest/gtest.h>

namespace {
const CarryThing Screen{CarryKind::Screen, 0};
CarryThing tex(uint32_t id) { return {CarryKind::Texture, id}; }
CarryThing flare(uint32_t id) { return {CarryKind::FlareState, id}; }
CarryEvent read(CarryThing t) { return {CarryOp::Read, t}; }
CarryEvent whole(CarryThing t) { return {CarryOp::WriteWhole, t}; }
CarryEvent partial(CarryThing t) { return {CarryOp::WritePartial, t}; }

// Frames given event by event; every frame clears the screen first unless said.
CarryLog logOf(std::vector<std::vector<CarryEvent>> frames) {
    CarryLog log;
    log.frames = std::move(frames);
    return log;
}
}  // namespace

TEST(CarryLog, FramesToDrawFollowTheCopiesAStretchStillUses) {
    const std::vector<CarryEvent> clear{whole(Screen)};
    // A grab of the screen into texture 5 at frame 2 (after the clear), drawn with at 6.
    std::vector<std::vector<CarryEvent>> frames(8, clear);
    frames[2] = {whole(Screen), read(Screen), whole(tex(5))};
    frames[6] = {whole(Screen), read(tex(5))};
    struct Case {
        const char* what;
        std::vector<std::vector<CarryEvent>> frames;
        int32_t first, last;
        std::vector<FrameRange> want;
    };
    std::vector<std::vector<CarryEvent>> feedback(8, clear);
    // Frames 1..4 draw texture 7 and grab over it: each depends on the one before.
    for (int f = 1; f <= 4; ++f) feedback[size_t(f)] = {whole(Screen), read(tex(7)), read(Screen), whole(tex(7))};
    feedback[6] = {whole(Screen), read(tex(7))};
    std::vector<std::vector<CarryEvent>> overwritten = frames;
    overwritten[4] = {whole(Screen), read(Screen), whole(tex(5))};
    std::vector<std::vector<CarryEvent>> uncleared = frames;
    uncleared[2] = {read(Screen), whole(tex(5))};  // no clear: frame 1's picture is in it
    std::vector<std::vector<CarryEvent>> partialCopy = frames;
    partialCopy[4] = {whole(Screen), read(Screen), partial(tex(5))};
    const std::vector<Case> cases = {
        {"a copy the stretch draws with", frames, 5, 7, {{2, 2}}},
        {"a copy the stretch makes itself", frames, 1, 7, {}},
        {"a stretch that does not use the copy", frames, 3, 5, {}},
        {"feedback goes back to its start", feedback, 6, 6, {{1, 4}}},
        {"a later whole copy replaces the first", overwritten, 5, 7, {{4, 4}}},
        {"a partial copy keeps the first", partialCopy, 5, 7, {{2, 2}, {4, 4}}},
        {"a picture not cleared needs the one before", uncleared, 5, 7, {{1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(framesToDraw(logOf(c.frames), c.first, c.last), c.want);
    }
}

TEST(CarryLog, FlareFadingIsFollowedBackOnlyAsFarAsItSettles) {
    // A scene with flares on frames 2..9, the stretch from 8.
    std::vector<std::vector<CarryEvent>> frames(10, {whole(Screen)});
    for (int f = 2; f <= 9; ++f) frames[size_t(f)] = {whole(Screen), read(Screen), partial(flare(3))};
    const CarryLog log = logOf(frames);
    EXPECT_EQ(framesToDraw(log, 8, 9), (std::vector<FrameRange>{{2, 7}}));
    EXPECT_EQ(framesToDraw(log, 8, 9, 3), (std::vector<FrameRange>{{5, 7}}));
    // A long gap steps the fading to an end whatever it was.
    frames[5] = {whole(Screen), read(Screen), whole(flare(3))};
    EXPECT_EQ(framesToDraw(logOf(frames), 8, 9), (std::vector<FrameRange>{{5, 7}}));
}

TEST(CarryLog, ScreenCopiesAreWholeOnlyWhenTheyCoverEveryEarlierOne) {
    CarryLog log;
    carryRecordInto(&log);
    carryBeginFrame(0);
    carryNoteScreenCopy(9, 0, 0, 64, 48);
    carryNoteScreenCopy(9, 0, 0, 32, 48);   // smaller: the rest of the first stays
    carryNoteScreenCopy(9, 0, 0, 64, 48);
    carryNoteScreenCopy(4, 10, 10, 16, 16);  // away from the corner
    carryNoteClear(true, true, false);       // stencil kept: not a new screen
    carryNoteClear(true, true, true);
    carryNoteTexture(0);                      // no texture
    carryNoteTexture(9);
    carryNoteTexture(9);                      // drawn twice in a row: one read
    carryRecordInto(nullptr);
    carryNoteTexture(9);  // not recording
    const std::vector<CarryEvent> want = {read(Screen),  whole(tex(9)),  read(Screen),  partial(tex(9)),
                                          read(Screen),  whole(tex(9)),  read(Screen),  partial(tex(4)),
                                          whole(Screen), read(tex(9))};
    ASSERT_EQ(log.frames.size(), 1u);
    EXPECT_EQ(log.frames[0], want);
}

TEST(CarryLog, TextFormsRoundTripAndRefuseDamage) {
    const std::vector<FrameRange> ranges{{0, 0}, {4, 9}, {12, 12}};
    EXPECT_EQ(frameRangesText(ranges), "0,4-9,12");
    std::vector<FrameRange> back;
    ASSERT_TRUE(parseFrameRanges("0,4-9,12", back));
    EXPECT_EQ(back, ranges);
    EXPECT_EQ(frameRangesCount(ranges), 8);
    for (const char* bad : {"x", "4-", "9-4", "4,3", "1,,2", "-3", "2-3-4", "1 2", "99999999999"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseFrameRanges(bad, back));
    }

    CarryLog log = logOf({{whole(Screen), read(tex(3))}, {}, {partial(flare(2))}});
    log.firstFrame = 4;
    CarryLog parsed;
    ASSERT_TRUE(parseCarryLog(carryLogText(log), parsed));
    EXPECT_EQ(parsed.firstFrame, 4);
    EXPECT_EQ(parsed.frames, log.frames);
    for (const char* bad : {"", "carry 0 2\nws0\n", "carry 0 1\nxs0\n", "carry 0 1\nwq0\n", "carry 0 1\nwt\n",
                            "carry 0 1\nwt99999999999\n", "carry -1 0\n", "nope 0 0\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseCarryLog(bad, parsed));
    }
}
