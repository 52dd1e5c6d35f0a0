// The timeline source text: compiling to the script layout, error messages, and
// decompiling back to text that compiles to the same bytes. The random round trip
// uses the module's internal raw writer (timeline/script_raw.h).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "timeline/script.h"
#include "timeline/script_raw.h"
#include "timeline/script_source.h"

namespace {

// Uses EXPECT rather than ASSERT, so a failed compile is recorded with its error message and the
// test goes on with whatever bytes were written.
std::vector<uint8_t> compileOk(const std::string& src) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(compileTimelineSource(src, "test.tls", out, error)) << error;
    return out;
}

std::string decompileOk(const std::vector<uint8_t>& bytes) {
    std::string text, error;
    std::vector<std::string> warnings;
    EXPECT_TRUE(decompileTimeline(bytes.data(), bytes.size(), text, warnings, error)) << error;
    EXPECT_TRUE(warnings.empty());
    return text;
}

// Every script, track, effect and parameter item appears at least once; '#' starts a comment that
// runs to the end of its line, and times are in seconds.
const char* const Example = R"(# A short production: fade in, a stipple pattern, a pulsing overlay.
title "First light"
start 0
end 12.5            # seconds
markers 1.5 0.25

track "background" {
  start 10
  length 2
  offset 0.5
  layer 2
  speed 1.5
  effect GL CLEARCOLOR {
    param R constant 0.25
    param G linear 0:0 0.5:1 1:0.5 min 0 max 1
    param B spline keys 0:0 0.5:10 1:30
    param A sine freq 1 amp 2 offset 3 phase 90 min -10 max 10
  }
  effect gl state {
    param name text "stipple"
    param value constant 1
  }
}

track {
  start 0.25
  end 2.25          # same as length 2
  layer 63
  disabled
  effect GL FULLSCREENPOLY {
    param R spectrum band 100 width 10 amp 2 offset 0.1
    param G mode 42 value 3
    param B
  }
}
)";

}  // namespace

// The checks below imply 60 frames per second: start 10 gives frame 600, end 12.5 gives 750, and
// markers 1.5 and 0.25 give 90 and 15.
TEST(ScriptSource, CompilesEveryItemOfTheTextForm) {
    std::vector<uint8_t> bytes = compileOk(Example);
    TimelineScript s;
    ASSERT_TRUE(parseTimeline(s, bytes.data(), bytes.size()).complete);
    // Titles are stored in upper case.
    EXPECT_EQ(s.title, "FIRST LIGHT");
    EXPECT_EQ(s.startFrame, 0);
    EXPECT_EQ(s.endFrame, 750);
    // Markers keep the order they were written in and are not sorted.
    EXPECT_EQ(s.markers, (std::vector<int16_t>{90, 15}));
    ASSERT_EQ(s.tracks.size(), 2u);

    const Track& a = s.tracks[0];
    EXPECT_EQ(a.startFrame, 600);
    EXPECT_EQ(a.length, 120);
    // offset 0.5 s becomes 30 frames.
    EXPECT_EQ(a.timeOffset, 30);
    EXPECT_EQ(a.layer, 2);
    EXPECT_EQ(a.speed, 1.5f);
    EXPECT_TRUE(a.enabled);
    ASSERT_EQ(a.effects.size(), 2u);
    const std::vector<Param>& cc = a.effects[0].params;
    ASSERT_EQ(cc.size(), 4u);
    EXPECT_EQ(paramValue(cc[0], 0, a.length, nullptr), 0.25f);
    EXPECT_EQ(cc[0].minimum, -1e30f);  // no clamping unless asked for
    EXPECT_EQ(cc[1].mode, ParamMode::LinearCurve);
    ASSERT_EQ(cc[1].curve.count, 3);
    EXPECT_EQ(cc[1].curve.keys[1].frame, 60);  // (120 + 1) * 0.5 = 60.5, halves to even
    // Key times are fractions of length + 1 frames, so time 1 gives (120 + 1) * 1 = 121.
    EXPECT_EQ(cc[1].curve.keys[2].frame, 121);
    // Frame 30 is halfway between key 0 (frame 0, value 0) and key 1 (frame 60, value 1), so the
    // linear value is 0.5.
    EXPECT_FLOAT_EQ(paramValue(cc[1], 30, a.length, nullptr), 0.5f);
    EXPECT_EQ(cc[1].maximum, 1.0f);
    EXPECT_EQ(cc[2].mode, ParamMode::SplineCurve);
    // 15 equals (30 - 0) / 2, half the rise between the keys on either side of key 1.
    EXPECT_EQ(cc[2].curve.keys[1].tangent.x, 15.0f);
    // At frame 0: amp 2 * sin(90 degrees) + offset 3 = 5, inside min -10 and max 10.
    EXPECT_EQ(paramValue(cc[3], 0, a.length, nullptr), 5.0f);
    // The lower-case "gl state" in the source is upper-cased as well.
    EXPECT_EQ(a.effects[1].type, "GL");
    EXPECT_EQ(a.effects[1].command, "STATE");
    EXPECT_EQ(a.effects[1].params[0].name, "NAME");
    // Text values are upper-cased too.
    EXPECT_EQ(a.effects[1].params[0].text, "STIPPLE");
    EXPECT_EQ(a.effects[1].params[1].name, "VALUE");

    const Track& b = s.tracks[1];
    // start 0.25 s gives 15; end 2.25 - start 0.25 = 2 s gives length 120.
    EXPECT_EQ(b.startFrame, 15);
    EXPECT_EQ(b.length, 120);
    EXPECT_EQ(b.layer, 63);
    // The bare word 'disabled' clears enabled.
    EXPECT_FALSE(b.enabled);
    const std::vector<Param>& fp = b.effects[0].params;
    // band 100, width 10: the window covers bands 95 .. 105.
    std::vector<float> bands(SpectrumBandTotal, 0.0f);
    bands[95] = 1.0f;
    // Band 95 lies at the window's edge; the expected value is amp 2 scaled by 1 / (11 * sqrt(5) *
    // 0.7), plus offset 0.1.
    EXPECT_NEAR(paramValue(fp[0], 0, b.length, bands.data()), 2.0 / (11.0 * std::sqrt(5.0) * 0.7) + 0.1, 1e-6);
    bands[95] = 0.0f;
    bands[94] = 1.0f;
    // Band 94 lies outside the window, so only the offset 0.1 remains.
    EXPECT_NEAR(paramValue(fp[0], 0, b.length, bands.data()), 0.1, 1e-6);
    // A mode number with no name is stored as written, and 'value' fills the constant.
    EXPECT_EQ(int32_t(fp[1].mode), 42);
    EXPECT_EQ(fp[1].constant, 3.0f);
    // Under mode 42 the result is 0 even though the constant is 3.
    EXPECT_EQ(paramValue(fp[1], 0, b.length, nullptr), 0.0f);
    // A 'param' line with no fields gives a constant 0.
    EXPECT_EQ(fp[2].mode, ParamMode::Constant);
    EXPECT_EQ(paramValue(fp[2], 0, b.length, nullptr), 0.0f);
}

TEST(ScriptSource, ErrorsNameTheLineAndWhatWasExpected) {
    struct Case {
        std::string src;
        std::string message;
    };
    const Case cases[] = {
        {"title \"x\"\nstart abc\n", "test.tls:2: expected a number for start, found 'abc'"},
        {"bogus 1\n", "test.tls:1: unknown script item 'bogus'"},
        {"track {\n  layer 256\n}\n", "test.tls:2: expected an integer 0..255 for layer, found '256'"},
        {"track {\n  start 1\n", "test.tls:2: expected a track item or '}', found end of file"},
        {"track {\n  end 4\n}\n", "test.tls:2: 'end' needs the track's 'start' before it"},
        {"track {\n effect GL STATE {\n  param X wobble 3\n }\n}\n", "test.tls:3: unknown parameter field 'wobble'"},
        {"track {\n effect GL STATE {\n  value 3\n }\n}\n", "test.tls:3: expected 'param' or '}' in an effect"},
        {"track {\n effect GL STATE \n  param X\n}\n", "test.tls:3: expected '{' to open the effect"},
        {"title \"abc\n", "test.tls:1: text not closed"},
        {"title \"a\\qb\"\n", "test.tls:1: unknown escape"},
        {"title \"a\\x0db\"\n", "test.tls:1: a title must not contain a carriage return"},
        {"track {\n effect GL STATE {\n  param X keys 0:1 1:x\n }\n}\n", "test.tls:3: unknown parameter field '1:x'"},
        {"track {\n effect GL STATE {\n  param X keys\n }\n}\n", "test.tls:4: expected curve keys T:V"},
        {"markers\ntitle x\n", "test.tls:2: expected marker times in seconds"},
        {"track {\n enabled maybe\n}\n", "test.tls:2: expected an integer 0..255 for enabled"},
    };
    for (const Case& c : cases) {
        // The output starts non-empty so that the check below proves a failed compile clears it.
        std::vector<uint8_t> out{1, 2, 3};
        std::string error;
        EXPECT_FALSE(compileTimelineSource(c.src, "test.tls", out, error)) << c.src;
        // Each message only needs to appear somewhere in the error, after the file name and line
        // number.
        EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error << "\nwanted: " << c.message;
        EXPECT_TRUE(out.empty());
    }

    // Counts that do not fit the script's bytes.
    std::string keys = "track {\n effect GL STATE {\n  param X linear";
    // 256 keys, one more than a count byte holds.
    for (int i = 0; i < 256; ++i) keys += " 0:" + std::to_string(i);
    keys += "\n }\n}\n";
    // out and error are reused by both oversized-count checks.
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(compileTimelineSource(keys, "k", out, error));
    EXPECT_NE(error.find("at most 255 keys"), std::string::npos) << error;
    std::string params = "track {\n effect GL STATE {\n";
    // 256 parameters in one effect, again one over the byte limit.
    for (int i = 0; i < 256; ++i) params += "  param P" + std::to_string(i) + "\n";
    params += " }\n}\n";
    EXPECT_FALSE(compileTimelineSource(params, "p", out, error));
    EXPECT_NE(error.find("at most 255 parameters"), std::string::npos) << error;
}

TEST(ScriptSource, DecompiledTextCompilesToTheSameBytes) {
    // Stresses what text must carry exactly: escapes and raw bytes, negative zero, subnormals,
    // infinities, NaNs of both signs, extreme integers, empty names, and fields given in modes
    // that do not use them.
    const std::string odd = R"(
title "mixed Case \"quoted\" \\ and \x01\xff bytes"
start -0
end 1e-300
markers inf -inf 0.1
note1 editor note2 "two words" note3 "#hash{brace}"
extra1 nan extra2 -nan extra3 -2147483648
track "" {
  start 1.7976931348623157e308
  length -0.0
  offset 5e-324
  layer 255
  speed 0
  enabled 7
  id 2147483647
  extra 0 255
  effect "" "" {
    param "" constant -0
    param p mode 255 value 1 freq 2 amp 3 offset 4 phase 5 keys 0:1 -0:nan min 9 max -9 text "t"
    param q sine amp 1 min -1e30 max 1e30
    param r text "FLY" value 2
    param s spectrum band 511 width 700
    param t linear
  }
  effect x y { }
}
track { }
)";
    for (const std::string& src : {std::string(Example), odd}) {
        std::vector<uint8_t> first = compileOk(src);
        std::string text = decompileOk(first);
        EXPECT_EQ(compileOk(text), first) << text;
        EXPECT_EQ(decompileOk(compileOk(text)), text);
    }
}

TEST(ScriptSource, RandomScriptsSurviveDecompileAndCompile) {
    // A fixed seed makes every run build the same 40 scripts, so a failing round can be
    // reproduced.
    std::mt19937_64 rng(20240611);
    // Mixes four kinds of value: multiples of 1/8, raw bit patterns, zero and uniform values up to
    // a million in size.
    auto anyDouble = [&]() {
        switch (rng() % 4) {
            case 0:
                // rng() % 2001 - 1000 spans -1000..1000; dividing by 8 gives -125..125 in steps of
                // 0.125.
                return double(int64_t(rng() % 2001) - 1000) / 8.0;
            case 1: {
                // Reinterpreting 64 random bits can yield infinities, subnormals and NaNs.
                uint64_t bits = rng();
                double d;
                std::memcpy(&d, &bits, sizeof d);
                // The compiler writes only the default NaN, with either sign.
                if (std::isnan(d)) d = std::copysign(std::numeric_limits<double>::quiet_NaN(), (bits & 1) ? -1.0 : 1.0);
                return d;
            }
            case 2:
                return 0.0;
            default:
                return std::uniform_real_distribution<double>(-1e6, 1e6)(rng);
        }
    };
    // Between 0 and 11 bytes of any value except carriage return, which the compiler rejects in a
    // title.
    auto anyText = [&]() {
        std::string s(rng() % 12, ' ');
        for (char& c : s) {
            do c = char(rng() % 256);
            while (c == '\r');
        }
        return s;
    };
    // Scripts are built with the raw writer, so fields get values the compiler's defaults would
    // never choose.
    for (int round = 0; round < 40; ++round) {
        RawScript s;
        s.note1 = anyText();
        s.note2 = anyText();
        s.note3 = anyText();
        s.title = anyText();
        s.start = anyDouble();
        s.end = anyDouble();
        s.extra1 = anyDouble();
        s.extra2 = anyDouble();
        s.extra3 = int32_t(rng());
        for (uint64_t m = rng() % 4; m > 0; --m) s.markers.push_back(anyDouble());
        for (uint64_t t = rng() % 4; t > 0; --t) {
            RawTrack tr;
            tr.label = anyText();
            tr.id = int32_t(rng());
            tr.start = anyDouble();
            tr.offset = anyDouble();
            tr.length = anyDouble();
            tr.layer = uint8_t(rng());
            tr.extra[0] = uint8_t(rng());
            tr.extra[1] = uint8_t(rng());
            // Half the tracks keep speed 1, the other half get any double.
            tr.speed = rng() % 2 ? 1.0 : anyDouble();
            // Two thirds of tracks are enabled with 1; the rest get a random byte, possibly 0.
            tr.enabled = uint8_t(rng() % 3 == 0 ? rng() : 1);
            for (uint64_t e = rng() % 3; e > 0; --e) {
                RawEffect ef;
                ef.type = anyText();
                ef.command = anyText();
                for (uint64_t p = rng() % 4; p > 0; --p) {
                    RawParam pa;
                    pa.name = anyText();
                    // Picks 0, 1, 2, 3, 100 or a random byte, so both known and unnamed modes
                    // occur.
                    pa.mode = uint8_t(std::vector<int>{0, 1, 2, 3, 100, int(rng() % 256)}[rng() % 6]);
                    pa.constant = anyDouble();
                    pa.frequency = anyDouble();
                    pa.amplitude = rng() % 2 ? 1.0 : anyDouble();
                    pa.offset = anyDouble();
                    pa.phaseDegrees = anyDouble();
                    for (uint64_t k = rng() % 5; k > 0; --k) pa.keys.push_back({anyDouble(), anyDouble()});
                    pa.minimum = rng() % 2 ? -1e30 : anyDouble();
                    pa.maximum = rng() % 2 ? 1e30 : anyDouble();
                    // Half the parameters have empty text.
                    pa.text = rng() % 2 ? std::string() : anyText();
                    ef.params.push_back(pa);
                }
                tr.effects.push_back(ef);
            }
            s.tracks.push_back(tr);
        }
        std::vector<uint8_t> bytes = writeRawScript(s);
        std::string text = decompileOk(bytes);
        // ASSERT stops at the first failing round and prints its text.
        ASSERT_EQ(compileOk(text), bytes) << "round " << round << "\n" << text;
    }
}

TEST(ScriptSource, DecompileReportsWhatTheTextCannotCarry) {
    std::vector<uint8_t> bytes = compileOk(Example);
    std::string text, error;
    std::vector<std::string> warnings;

    // Dropping the last 10 bytes cuts into the second track.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 10);
    EXPECT_FALSE(decompileTimeline(cut.data(), cut.size(), text, warnings, error));
    EXPECT_NE(error.find("cut short"), std::string::npos) << error;
    // The complete first track is still printed; the cut second one is not.
    EXPECT_NE(text.find("track background {"), std::string::npos);
    EXPECT_EQ(text.find("FULLSCREENPOLY"), std::string::npos);

    std::vector<uint8_t> padded = bytes;
    padded.push_back(0);
    // Cleared so the cut-short message from the previous call cannot satisfy later checks.
    error.clear();
    EXPECT_TRUE(decompileTimeline(padded.data(), padded.size(), text, warnings, error));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("1 bytes after the last track"), std::string::npos);
    // The text leaves out the extra byte, so it compiles to the original bytes.
    EXPECT_EQ(compileOk(text), bytes);
}

TEST(ScriptSource, TheDocumentedExampleCompiles) {
    std::ifstream f(std::string(GLTOLV_SOURCE_DIR) + "/docs/timeline-source.md");
    ASSERT_TRUE(f) << "docs/timeline-source.md";
    std::string doc((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Finds the first bare fence, one with no language word after it; open + 4 skips the fence and
    // its newline.
    size_t open = doc.find("```\n");
    ASSERT_NE(open, std::string::npos);
    size_t close = doc.find("```", open + 4);
    ASSERT_NE(close, std::string::npos);
    std::vector<uint8_t> bytes = compileOk(doc.substr(open + 4, close - open - 4));
    TimelineScript s;
    ASSERT_TRUE(parseTimeline(s, bytes.data(), bytes.size()).complete);
    ASSERT_EQ(s.tracks.size(), 2u);
    // 480 frames is 8 s at 60 frames per second.
    EXPECT_EQ(s.tracks[1].length, 480);
    // "band 3 width 4" reads bands 1 to 5: band 1 has weight 1, band 0 none.
    const Param& a = s.tracks[1].effects[0].params[3];
    std::vector<float> bands(SpectrumBandTotal, 0.0f);
    bands[1] = 1.0f;
    // A single unit in band 1 gives 0.8 / (5 * sqrt(2) * 0.7).
    EXPECT_NEAR(paramValue(a, 0, 480, bands.data()), 0.8 / (5.0 * std::sqrt(2.0) * 0.7), 1e-6);
    bands[1] = 0.0f;
    bands[0] = 1.0f;
    // Band 0 lies outside the window, so the value is 0.
    EXPECT_EQ(paramValue(a, 0, 480, bands.data()), 0.0f);
}
