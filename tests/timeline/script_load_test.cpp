// Loading the binary timeline script: every field, the line rule, keys, counts,
// scripts cut short at every byte, the memory-block reload and the file path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "timeline/script.h"
#include "timeline/script_raw.h"

namespace {

// Writes the stored layout independently of the code under test.
struct ScriptBytes {
    // Bytes collected so far. Each builder call appends in call order and returns the builder, so
    // items chain in the order the loader reads them.
    std::vector<uint8_t> b;
    // Ends each line with CR then LF, the pair the loader treats as a line end.
    ScriptBytes& line(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(13);
        b.push_back(10);
        return *this;
    }
    // Copies the eight bytes of the double in the host's own byte order; i32 does the same with
    // four bytes.
    ScriptBytes& f64(double d) {
        uint8_t raw[8];
        std::memcpy(raw, &d, 8);
        b.insert(b.end(), raw, raw + 8);
        return *this;
    }
    ScriptBytes& i32(int32_t v) {
        uint8_t raw[4];
        std::memcpy(raw, &v, 4);
        b.insert(b.end(), raw, raw + 4);
        return *this;
    }
    ScriptBytes& u8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    size_t size() const { return b.size(); }

    // Header items 1 .. 11 and the track count.
    ScriptBytes& header(double start, double end, const std::string& title, const std::vector<double>& markers,
                        int32_t trackCount) {
        // Two note lines, then the start time in seconds, another line, a number, the end time in
        // seconds, a second number and the title line.
        line("editor").line("version").f64(start).line("music.mp3").f64(140.0).f64(end).f64(4.0).line(title);
        i32(int32_t(markers.size()));
        for (double m : markers) f64(m);
        // The marker count and its markers come before a fixed 77 and then the track count, which
        // the tests vary.
        return i32(77).i32(trackCount);
    }
    ScriptBytes& track(double start, double offset, double length, uint8_t layer, double speed, uint8_t enabled,
                       uint8_t effectCount) {
        // Each track is a label line, a 32-bit 5, then start, time offset and length in seconds,
        // the layer byte, two bytes set to 9 and the speed, followed by the enabled byte and the
        // effect count.
        line("track label").i32(5).f64(start).f64(offset).f64(length).u8(layer).u8(9).u8(9).f64(speed);
        return u8(enabled).u8(effectCount);
    }
    // The parameter count byte ends the effect, so that many param calls must follow it.
    ScriptBytes& effect(const std::string& type, const std::string& command, uint8_t paramCount) {
        return line(type).line(command).u8(paramCount);
    }
    ScriptBytes& param(const std::string& name, uint8_t mode, double constant, double frequency, double amplitude,
                       double offset, double phaseDegrees, const std::vector<std::pair<double, double>>& keys,
                       double minimum, double maximum, const std::string& text) {
        // Mode byte, then constant, frequency, amplitude, offset and phase in degrees.
        line(name).u8(mode).f64(constant).f64(frequency).f64(amplitude).f64(offset).f64(phaseDegrees);
        // The key count is a single byte, so one parameter can store at most 255 keys.
        u8(uint8_t(keys.size()));
        // Each key is a position from 0 to 1 along the track's length, followed by its value.
        for (auto [t, v] : keys) f64(t).f64(v);
        return f64(minimum).f64(maximum).line(text);
    }
    ScriptBytes& constantParam(const std::string& name, double value) {
        // Mode 0 loads as ParamMode::Constant, and the range -100 .. 100 leaves the small values
        // the tests use unclamped.
        return param(name, 0, value, 0, 0, 0, 0, {}, -100, 100, "");
    }
};

// Takes an explicit size so a test can parse fewer bytes than the vector holds.
ScriptLoadResult parse(TimelineScript& s, const std::vector<uint8_t>& bytes, size_t size) {
    return parseTimeline(s, bytes.data(), size);
}

}  // namespace

TEST(ScriptLoad, EveryFieldOfACompleteScript) {
    ScriptBytes sb;
    sb.header(1.5, 120.5, "my Demo", {1.5, 0.25, 0.01}, 2);
    sb.track(10.0, 0.5, 2.0, 200, 1.5, 2, 1);
    sb.effect("gl", "FullScreenPoly", 2);
    sb.param("r", 0, 0.5, 0, 0, 0, 0, {}, 0, 1, "");
    sb.param("x", 3, 0, 1, 2, 3, 90, {}, -10, 10, "");
    sb.track(0.25, 0, 99.0 / 60.0, 3, 1.0, 0, 1);
    sb.effect("sprite", "render", 2);
    sb.param("y", 2, 0, 0, 0, 0, 0, {{0.0, 0.0}, {0.5, 10.0}, {1.0, 30.0}}, 0, 40, "");
    sb.param("name", 0, 0, 0, 0, 0, 0, {}, 0, 0, "fly sprite");

    TimelineScript s;
    ScriptLoadResult r = parse(s, sb.b, sb.size());
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.bytesUsed, sb.size());

    // Times become frames at 60 per second: 1.5 s is 90 and 120.5 s is 7230.
    EXPECT_EQ(s.startFrame, 90);
    EXPECT_EQ(s.endFrame, 7230);
    // Text lines are upper-cased on load.
    EXPECT_EQ(s.title, "MY DEMO");
    EXPECT_EQ(s.markers, (std::vector<int16_t>{90, 15, 1}));  // 0.01 s is 0.6 frames: frame 1
    ASSERT_EQ(s.tracks.size(), 2u);

    const Track& a = s.tracks[0];
    // 10 s, 0.5 s and 2 s give 600, 30 and 120 frames.
    EXPECT_EQ(a.startFrame, 600);
    EXPECT_EQ(a.timeOffset, 30);
    EXPECT_EQ(a.length, 120);
    EXPECT_EQ(a.layer, 200);
    EXPECT_EQ(a.speed, 1.5f);
    // The stored enabled byte was 2, and any nonzero value enables the track.
    EXPECT_TRUE(a.enabled);
    ASSERT_EQ(a.effects.size(), 1u);
    EXPECT_EQ(a.effects[0].type, "GL");
    EXPECT_EQ(a.effects[0].command, "FULLSCREENPOLY");
    ASSERT_EQ(a.effects[0].params.size(), 2u);
    const Param& r0 = a.effects[0].params[0];
    EXPECT_EQ(r0.name, "R");
    EXPECT_EQ(r0.mode, ParamMode::Constant);
    EXPECT_EQ(r0.constant, 0.5f);
    EXPECT_EQ(r0.minimum, 0.0f);
    EXPECT_EQ(r0.maximum, 1.0f);
    EXPECT_EQ(r0.curve.count, 0);
    EXPECT_TRUE(r0.curve.keys.empty());
    const Param& x = a.effects[0].params[1];
    EXPECT_EQ(x.mode, ParamMode::Sine);
    EXPECT_EQ(x.frequency, 1.0f);
    EXPECT_EQ(x.amplitude, 2.0f);
    EXPECT_EQ(x.offset, 3.0f);
    EXPECT_FLOAT_EQ(x.phase, 3.1415927f / 2.0f);  // stored in degrees, held in radians
    // Offset 3 plus amplitude 2 times sin(pi / 2) gives 5 at local frame 0.
    EXPECT_EQ(paramValue(x, 0, a.length, nullptr), 5.0f);

    const Track& b = s.tracks[1];
    EXPECT_EQ(b.startFrame, 15);
    // 99 / 60 s converts back to exactly 99 frames.
    EXPECT_EQ(b.length, 99);
    EXPECT_FALSE(b.enabled);
    EXPECT_EQ(b.effects[0].type, "SPRITE");
    const Param& y = b.effects[0].params[0];
    EXPECT_EQ(y.mode, ParamMode::SplineCurve);
    ASSERT_EQ(y.curve.count, 3);
    EXPECT_EQ(y.curve.capacity, 3);
    // (length + 1) * t: frames 0, 50 and 100; tangentScale 0.5; values on x only.
    EXPECT_EQ(y.curve.keys[0].frame, 0);
    EXPECT_EQ(y.curve.keys[1].frame, 50);
    EXPECT_EQ(y.curve.keys[2].frame, 100);
    EXPECT_EQ(y.curve.keys[1].tangentScale, 0.5f);
    EXPECT_EQ(y.curve.keys[1].value.x, 10.0f);
    EXPECT_EQ(y.curve.keys[1].value.y, 0.0f);
    // The inner key's tangent is (next value - previous value) * 0.5 = (30 - 0) * 0.5. The end
    // keys keep 0.
    EXPECT_EQ(y.curve.keys[1].tangent.x, 15.0f);  // tangents derived after the last key
    EXPECT_EQ(y.curve.keys[2].tangent.x, 0.0f);
    const Param& name = b.effects[0].params[1];
    EXPECT_EQ(name.name, "NAME");
    EXPECT_EQ(name.text, "FLY SPRITE");
}

TEST(ScriptLoad, KeysAfterTheFirstKeyAtTheEndAreReadAndDropped) {
    ScriptBytes sb;
    sb.header(0, 10, "T", {}, 1);
    sb.track(0, 0, 1.0, 0, 1, 1, 1).effect("GL", "CLEARCOLOR", 2);
    // The track is 60 frames long, so keys land at 61 * t. R reaches the end at its second key, so
    // its third and fourth keys are read and dropped.
    sb.param("R", 1, 0, 0, 0, 0, 0, {{0.0, 1.0}, {1.0, 2.0}, {0.5, 3.0}, {0.9995, 4.0}}, -7, 7, "after");
    sb.param("G", 1, 0, 0, 0, 0, 0, {{0.25, 1.0}, {0.9995, 2.0}, {0.5, 3.0}}, 0, 1, "");
    TimelineScript s;
    ASSERT_TRUE(parse(s, sb.b, sb.size()).complete);
    const Param& r = s.tracks[0].effects[0].params[0];
    // Capacity still counts all four stored keys, while count holds only the two kept.
    EXPECT_EQ(r.curve.capacity, 4);
    ASSERT_EQ(r.curve.count, 2);
    // t = 1.0 gives 61 * 1 = 61.
    EXPECT_EQ(r.curve.keys[1].frame, 61);
    EXPECT_EQ(r.curve.keys[1].value.x, 2.0f);
    // The items after the dropped keys are still read in place.
    EXPECT_EQ(r.minimum, -7.0f);
    EXPECT_EQ(r.maximum, 7.0f);
    EXPECT_EQ(r.text, "AFTER");
    // Above 0.999 counts as the end, not just 1.
    EXPECT_EQ(s.tracks[0].effects[0].params[1].curve.count, 2);
    EXPECT_EQ(s.tracks[0].effects[0].params[1].curve.keys[0].frame, 15);  // 61 * 0.25 = 15.25
}

TEST(ScriptLoad, LongLinesKeepTheirFirst255Characters) {
    std::string longName(300, 'q');
    ScriptBytes sb;
    // The 256-character title and the 300-character name both run past the 255 characters kept.
    sb.header(0, 10, std::string(256, 't'), {}, 1);
    sb.track(0, 0, 1, 0, 1, 1, 1).effect("GL", "STATE", 1);
    sb.param(longName, 0, 0, 0, 0, 0, 0, {}, 0, 0, "blend");
    TimelineScript s;
    ASSERT_TRUE(parse(s, sb.b, sb.size()).complete);
    EXPECT_EQ(s.title, std::string(255, 'T'));
    const Param& p = s.tracks[0].effects[0].params[0];
    EXPECT_EQ(p.name, std::string(255, 'Q'));
    EXPECT_EQ(p.text, "BLEND");
}

TEST(ScriptLoad, ReadScriptLineRule) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
        // Whether the reader reports the data as cut short once the listed lines are read.
        bool cutShort;  // after reading the listed lines
    };
    const Case cases[] = {
        {"CR LF lines", "ab\r\ncD\r\n", {"AB", "CD"}, false},
        {"the byte after CR is skipped unexamined", "ab\rXcd\r\n", {"AB", "CD"}, false},
        {"a lone LF stays in the line", "a\nb\r\n", {"A\nB"}, false},
        {"data ending inside a line", "ab\r\nxyz", {"AB", "XYZ"}, true},
        {"CR as the very last byte", "ab\r", {"AB"}, false},
        {"empty line", "\r\nz\r\n", {"", "Z"}, false},
        {"digits and symbols unchanged", "x-1_2.5%\r\n", {"X-1_2.5%"}, false},
        {"bytes above 127 unchanged", "\xe9t\xc9\r\n", {"\xe9T\xc9"}, false},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh reader over only that case's bytes.
        ByteReader r{reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()};
        for (const std::string& expected : c.lines) EXPECT_EQ(readScriptLine(r), expected) << c.what;
        // Every case consumes all its bytes. A CR as the final byte ends its line without marking
        // the data cut short, even though no byte follows it to skip.
        EXPECT_EQ(r.pos, r.size) << c.what;
        EXPECT_EQ(!r.ok(), c.cutShort) << c.what;
        // Reading on at the end gives an empty line and marks the data as cut short.
        EXPECT_EQ(readScriptLine(r), "") << c.what;
        EXPECT_EQ(r.stop, ReadStop::RanOut) << c.what;
        EXPECT_EQ(r.pos, r.size) << c.what;
    }
}

TEST(ScriptLoad, EmptyAndNegativeCountsGiveAnEmptyTimeline) {
    for (int32_t count : {0, -1, std::numeric_limits<int32_t>::min()}) {
        ScriptBytes sb;
        // A start of 2 s and an end of 4 s give frames 120 and 240. The same count serves for
        // markers and for tracks, with a 0 between them.
        sb.line("a").line("b").f64(2).line("c").f64(0).f64(4).f64(0).line("t").i32(count).i32(0).i32(count);
        TimelineScript s;
        ScriptLoadResult r = parse(s, sb.b, sb.size());
        // Zero or negative counts read as no items, and the script still counts as complete.
        EXPECT_TRUE(r.complete) << count;
        EXPECT_TRUE(s.markers.empty()) << count;
        EXPECT_TRUE(s.tracks.empty()) << count;
        EXPECT_EQ(s.startFrame, 120);
        EXPECT_EQ(s.endFrame, 240);
    }
}

TEST(ScriptLoad, HugeCountsStopAtTheEndOfTheData) {
    ScriptBytes sb;
    sb.line("a").line("b").f64(0).line("c").f64(0).f64(4).f64(0).line("t");
    // Only three markers follow a maximum count. At 1, 2 and 3 s they become 60, 120 and 180
    // before the data run out.
    sb.i32(std::numeric_limits<int32_t>::max()).f64(1).f64(2).f64(3);
    TimelineScript s;
    ScriptLoadResult r = parse(s, sb.b, sb.size());
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(s.markers, (std::vector<int16_t>{60, 120, 180}));

    ScriptBytes tb;
    // One whole track follows a maximum track count, and it is kept although the rest is missing.
    tb.header(0, 4, "t", {}, std::numeric_limits<int32_t>::max());
    tb.track(1, 0, 1, 0, 1, 1, 0);
    r = parse(s, tb.b, tb.size());
    EXPECT_FALSE(r.complete);
    ASSERT_EQ(s.tracks.size(), 1u);
    EXPECT_EQ(s.tracks[0].startFrame, 60);
}

TEST(ScriptLoad, ACutShortScriptHoldsOnlyWhatWasReadCompletely) {
    ScriptBytes sb;
    sb.line("editor").line("version").f64(1.0);
    // The offsets recorded while building mark where items end, so the expected contents can be
    // worked out for every cut.
    size_t startEnd = sb.size();
    sb.line("music").f64(0).f64(20.0).f64(0);
    size_t titleStart = sb.size();
    sb.line("title");
    size_t titleEnd = sb.size();
    sb.i32(2).f64(1.0);
    size_t marker1End = sb.size();
    sb.f64(2.0);
    size_t markersEnd = sb.size();
    sb.i32(0).i32(3);
    // Track 1 has one effect with two constant parameters, and track 3 has no effects.
    sb.track(1, 0, 2, 1, 1, 1, 1).effect("GL", "CLEARCOLOR", 2).constantParam("R", 1).constantParam("G", 0.5);
    size_t track1End = sb.size();
    // Track 2's effect count of 2 covers STATE and VIEWPORT. VIEWPORT's zero parameter count is
    // the track's last byte, so track 2 needs every byte up to track2End.
    sb.track(3, 0, 2, 2, 1, 1, 2).effect("GL", "STATE", 1);
    sb.param("NAME", 1, 0, 0, 0, 0, 0, {{0, 1}, {1, 2}}, 0, 1, "BLEND");
    sb.effect("GL", "VIEWPORT", 0);
    size_t track2End = sb.size();
    sb.track(5, 0, 1, 3, 1, 1, 0);
    size_t full = sb.size();

    TimelineScript whole;
    ASSERT_TRUE(parse(whole, sb.b, full).complete);
    ASSERT_EQ(whole.tracks.size(), 3u);

    for (size_t cut = 0; cut < full; ++cut) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        // An exact-size heap copy, so a read past the end would leave the block.
        std::vector<uint8_t> block(sb.b.begin(), sb.b.begin() + std::ptrdiff_t(cut));
        TimelineScript s;
        s.tracks.resize(9);  // anything already there is replaced
        // Reloads from the block with a length of cut bytes. No cut reaches the end, so no result
        // may be complete.
        ScriptLoadResult r = reloadTimeline(s, block.data(), int32_t(cut), true);
        EXPECT_FALSE(r.complete);
        EXPECT_LE(r.bytesUsed, cut);
        // The start time of 1.0 s gives frame 60 once all 8 of its bytes are present, and 0 before
        // that.
        EXPECT_EQ(s.startFrame, cut >= startEnd ? 60 : 0);
        if (cut >= titleEnd) {
            EXPECT_EQ(s.title, "TITLE");
        } else if (cut <= titleStart) {
            EXPECT_EQ(s.title, "");
        }
        // A marker counts only once all 8 of its bytes are present.
        size_t markers = cut >= markersEnd ? 2 : cut >= marker1End ? 1 : 0;
        EXPECT_EQ(s.markers.size(), markers);
        // Track 1 ends with a line: its carriage return completes it, the line feed
        // after it carries nothing. Track 2 ends with a count byte.
        size_t tracks = cut >= track2End ? 2 : cut >= track1End - 1 ? 1 : 0;
        ASSERT_EQ(s.tracks.size(), tracks);
        // Kept tracks are whole: every effect and parameter of the full read.
        for (size_t t = 0; t < tracks; ++t) {
            ASSERT_EQ(s.tracks[t].effects.size(), whole.tracks[t].effects.size());
            for (size_t e = 0; e < s.tracks[t].effects.size(); ++e)
                EXPECT_EQ(s.tracks[t].effects[e].params.size(), whole.tracks[t].effects[e].params.size());
        }
    }
}

// What a push over the live link is told about data that are not one whole script.
TEST(ScriptLoad, WholeScriptProblemsSayWhatTheDataAre) {
    ScriptBytes whole;
    // One marker and two tracks without effects keep the script small enough to cut by hand.
    whole.header(0, 4, "t", {1.0}, 2).track(1, 0, 1, 0, 1, 1, 0).track(2, 0, 1, 0, 1, 1, 0);
    std::vector<uint8_t> noise(300);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 2654435761u >> 13 & 0xFE);  // even: never CR
    ScriptBytes hugeCount;
    // 400000000 markers at 8 bytes each is 3.2e9 bytes. The 56 bytes actually held are the three
    // lines of a, b and c, the four numbers, the title line, the count and one marker.
    hugeCount.line("a").line("b").f64(0).line("c").f64(0).f64(4).f64(0).line("t").i32(400000000).f64(1);
    std::vector<uint8_t> cut = whole.b;
    // Dropping the last 5 bytes removes the second track's enabled and effect-count bytes and part
    // of its speed.
    cut.resize(cut.size() - 5);
    std::vector<uint8_t> trailing = whole.b;
    trailing.insert(trailing.end(), {1, 2, 3});
    // Cut before its only track, a script's count is larger than what is left too.
    ScriptBytes oneTrackCut;
    oneTrackCut.header(0, 4, "t", {}, 1);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string problem;
    } cases[] = {
        {"nothing", {}, "it is empty: no bytes, so no timeline script"},
        {"a header counting a track it does not hold", oneTrackCut.b,
         "script cut short: its " + std::to_string(oneTrackCut.size()) +
             " bytes end inside an item, after 0 whole markers and 0 whole tracks"},
        {"bytes without a line end",
         noise,
         "it is not a timeline script: its 300 bytes do not begin with a script's header (note lines ending in CR LF, "
         "the start and end times, the title)"},
        {"a header counting more markers than fit", hugeCount.b,
         "it is not a timeline script: its header counts 400000000 markers, which would take more than 2 GiB; it "
         "holds 56 bytes"},
        {"a script cut inside its second track", cut,
         "script cut short: its " + std::to_string(cut.size()) + " bytes end inside an item, after 1 whole marker and 1 "
         "whole track"},
        {"a script and three more bytes", trailing, "it is not a timeline script: 3 bytes follow the script's end"},
        {"a whole script", whole.b, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty string means the bytes form exactly one whole script.
        EXPECT_EQ(wholeScriptProblem(c.bytes.data(), c.bytes.size()), c.problem);
    }
}

TEST(ScriptLoad, ReloadReadsOnlyLengthBytesAndReplacesTheModel) {
    ScriptBytes one;
    one.header(0, 10, "one", {}, 1).track(1, 0, 1, 0, 1, 1, 1).effect("GL", "CLEARCOLOR", 1).constantParam("R", 1);
    ScriptBytes two;
    two.header(0, 10, "two", {5}, 2).track(1, 0, 1, 0, 1, 1, 0).track(2, 0, 1, 1, 1, 1, 0);

    TimelineScript s;
    // The first reload leaves two tracks and a marker in s, so the next reload shows whether they
    // are replaced.
    ASSERT_TRUE(reloadTimeline(s, two.b.data(), int32_t(two.size()), true).complete);
    EXPECT_EQ(s.tracks.size(), 2u);
    EXPECT_EQ(s.markers.size(), 1u);

    // Bytes beyond length are not part of the script.
    std::vector<uint8_t> padded = one.b;
    padded.insert(padded.end(), two.b.begin(), two.b.end());
    // The length covers only script one, although the block holds both scripts.
    ScriptLoadResult r = reloadTimeline(s, padded.data(), int32_t(one.size()), true);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.bytesUsed, one.size());
    EXPECT_EQ(s.title, "ONE");
    EXPECT_EQ(s.tracks.size(), 1u);
    // The marker from the previous load is gone, not carried over.
    EXPECT_TRUE(s.markers.empty());

    // A negative or zero length, or no data, leaves an empty timeline.
    EXPECT_FALSE(reloadTimeline(s, one.b.data(), -5, true).complete);
    EXPECT_TRUE(s.tracks.empty());
    EXPECT_EQ(s.title, "");
    // With the last argument false, the same bytes still load completely.
    ASSERT_TRUE(reloadTimeline(s, one.b.data(), int32_t(one.size()), false).complete);
    // A null block with a positive length is incomplete and leaves no tracks.
    EXPECT_FALSE(reloadTimeline(s, nullptr, 100, true).complete);
    EXPECT_TRUE(s.tracks.empty());
}

TEST(ScriptLoad, LoadTimelineReadsThroughTheFileLayer) {
    namespace fs = std::filesystem;
    // The process id in the directory name keeps separate test processes from sharing one
    // directory.
    fs::path dir = fs::temp_directory_path() / ("gltolv_script_" + std::to_string(getpid()));
    fs::create_directories(dir / "scr");
    ScriptBytes sb;
    sb.header(2, 30, "from disk", {}, 1).track(4, 0, 1, 7, 1, 1, 0);
    {
        // The inner block closes the stream, so the bytes are on disk before loading.
        std::ofstream f(dir / "scr" / "script.sqp", std::ios::binary);
        f.write(reinterpret_cast<const char*>(sb.b.data()), std::streamsize(sb.size()));
    }
    fs::path previous = fs::current_path();
    // Moves into the temporary directory so the relative paths resolve there.
    fs::current_path(dir);
    TimelineScript s;
    // The path uses a backslash separator, and the test expects the file layer to reach
    // scr/script.sqp from it.
    ScriptLoadResult r = loadTimeline(s, "scr\\script.sqp");
    TimelineScript missing;
    missing.tracks.resize(2);
    ScriptLoadResult m = loadTimeline(missing, "scr\\nothing.sqp");
    // Restores the directory and removes the files before any assertion can end the test early.
    fs::current_path(previous);
    fs::remove_all(dir);

    EXPECT_TRUE(r.complete);
    EXPECT_EQ(s.title, "FROM DISK");
    // 2 s is 120 frames.
    EXPECT_EQ(s.startFrame, 120);
    ASSERT_EQ(s.tracks.size(), 1u);
    EXPECT_EQ(s.tracks[0].layer, 7);
    // A missing file reads as empty: an empty timeline.
    EXPECT_FALSE(m.complete);
    EXPECT_TRUE(missing.tracks.empty());
}

TEST(ScriptLoad, SecondsBecomeFramesWithHalvesToEven) {
    struct Case {
        double seconds;
        int32_t frames;
    };
    // At 60 frames per second, 0.125 s is 7.5 frames and rounds to even 8. 0.375 s is 22.5 and
    // gives 22, 0.625 s is 37.5 and gives 38, and -0.125 s gives -8. 1e12 s saturates at the int32
    // maximum, and NaN gives 0.
    const Case cases[] = {{1.5, 90}, {0.25, 15}, {0.01, 1}, {10.0, 600}, {2.0, 120}, {-0.5, -30},
                          {0.125, 8}, {0.375, 22}, {0.625, 38}, {-0.125, -8}, {1e12, std::numeric_limits<int32_t>::max()},
                          {std::nan(""), 0}};
    for (const Case& c : cases) EXPECT_EQ(secondsToFrames(c.seconds), c.frames) << c.seconds;
}
