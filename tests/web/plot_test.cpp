// The timeline picture: lanes that keep bars apart, labels cut to their bars,
// section names from the source, the music's loudness, the SVG as a whole (read
// back by an XML reader) and `sqp plot` on Quoril and on bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>

#include "test_support.h"
#include "timeline/script_source.h"
#include "tools/sqp/timeline_plot.h"
#include "web_test_support.h"

namespace {

Track track(int32_t start, int32_t length, int32_t layer) {
    Track t;
    t.startFrame = start;
    t.length = length;
    t.layer = layer;
    t.enabled = true;
    return t;
}

Effect effect(const char* type, const char* command, const char* text = nullptr) {
    Effect e{type, command, {}};
    if (text) {
        Param p;
        p.name = "NAME";
        p.text = text;
        e.params.push_back(p);
    }
    return e;
}

// Counts non-overlapping occurrences.
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

}  // namespace

TEST(TimelinePlot, TracksOfALayerShareALaneOnlyWhenTheyDoNotOverlap) {
    // A track is active on its start frame through start + length.
    TimelineScript s;
    // Placed in order of start: 0, 10, 60, 70, 75.
    s.tracks = {track(0, 59, 3),    // frames 0..59: lane 0
                track(60, 10, 3),   // starts after lane 0's track ends: lane 0 again
                track(70, 5, 3),    // starts on the frame lane 0's ends, and lane 1 is busy: lane 2
                track(10, 100, 3),  // over lane 0's first track: lane 1
                track(0, 500, 4),   // another layer: its own row
                track(75, 0, 3)};   // one frame, after lane 0's last: lane 0
    const std::vector<PlotLane> lanes = placeInLanes(s, 3);
    ASSERT_EQ(lanes.size(), 5u);
    std::vector<int> laneOf(s.tracks.size(), -1);
    for (const PlotLane& l : lanes) laneOf[l.track] = l.lane;
    EXPECT_EQ(laneOf, (std::vector<int>{0, 0, 2, 1, -1, 0}));
}

TEST(TimelinePlot, LabelsNameTheEffectsAndAreCutToTheirRoom) {
    Track t = track(0, 10, 0);
    t.effects = {effect("SCENE3D", "CAM", "FLIGHT"), effect("SCENE3D", "RENDER", "FLIGHT"),
                 effect("SPRITE", "RENDER", "EQBAR"), effect("SPRITE", "RENDER", "EQBAR"),
                 effect("SPRITE", "RENDER", "EQBAR"), effect("GL", "CLEARCOLOR")};
    const std::string label = trackLabel(t);
    EXPECT_EQ(label, "SCENE3D CAM FLIGHT, SCENE3D RENDER FLIGHT, SPRITE RENDER EQBAR \xC3\x97" "3, GL CLEARCOLOR");
    EXPECT_EQ(trackLabel(track(0, 1, 0)), "(no effects)");

    struct Case {
        std::string label;
        int room;
        std::string shown;
    };
    const Case cases[] = {
        {"GL STATE CLEAR", 14, "GL STATE CLEAR"},
        {"GL STATE CLEAR", 13, "GL STATE CLE\xE2\x80\xA6"},
        {"GL STATE CLEAR", 10, "GL STATE\xE2\x80\xA6"},  // no blank before the ellipsis
        {"GL STATE CLEAR", 3, "GL\xE2\x80\xA6"},
        {"GL STATE CLEAR", 2, ""},
        {"GL STATE CLEAR", 0, ""},
        {"AB \xC3\x97" "3", 5, "AB \xC3\x97" "3"},  // the sign counts once
        {"\xC3\x97\xC3\x97\xC3\x97\xC3\x97", 3, "\xC3\x97\xC3\x97\xE2\x80\xA6"},  // never half a character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label + " in " + std::to_string(c.room));
        EXPECT_EQ(fittedLabel(c.label, c.room), c.shown);
    }
}

TEST(TimelinePlot, SectionNamesComeFromTheCommentAboveTheMarkers) {
    struct Case {
        const char* source;
        size_t markers;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"title \"x\"\n#   intro  build main\nmarkers 0 10 20\n", 3, {"intro", "build", "main"}},
        {"#   intro  build\nmarkers 0 10 20\n", 3, {}},      // a name short
        {"# intro build main\n\nmarkers 0 10 20\n", 3, {}},  // not right above
        {"markers 0 10\n", 2, {}},
        {"# a b\nend 30\n", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(sourceSectionNames(c.source, c.markers), c.names);
    }
}

TEST(TimelinePlot, LoudnessIsTheRmsOfEachStep) {
    const int rate = 1000;
    std::vector<float> stereo;
    auto add = [&](int frames, float level, bool alternate) {
        for (int i = 0; i < frames; ++i) {
            const float v = alternate && i % 2 ? -level : level;
            stereo.push_back(v);
            stereo.push_back(v);
        }
    };
    add(100, 1.0f, true);    // full-scale square: 0 dBFS
    add(100, 0.1f, false);   // a tenth: -20 dBFS
    add(100, 0.0f, false);   // silence: the floor
    add(30, 0.5f, false);    // a short last step: -6.02 dBFS
    const std::vector<float> db = loudnessPerStep(stereo, rate, 0.1);
    ASSERT_EQ(db.size(), 4u);
    EXPECT_NEAR(db[0], 0.0, 1e-4);
    EXPECT_NEAR(db[1], -20.0, 1e-4);
    EXPECT_EQ(db[2], -90.0f);
    EXPECT_NEAR(db[3], -6.0206, 1e-3);
}

TEST(TimelinePlot, ThePictureIsWellFormedWhateverTheScriptSays) {
    const auto dir = makeTempDir("plot-svg");
    PlotInput in;
    in.script.title = "T<&>\"'\xE9\x01";
    in.script.endFrame = 600;
    in.script.markers = {0, 300};
    in.sectionNames = {"intro", "<drop>"};
    Track on = track(0, 299, 2);
    on.effects = {effect("SCENE3D", "RENDER", "FLIGHT")};
    Track off = track(300, 299, 2);
    off.enabled = false;
    off.effects = {effect("GL", "STATE", "A&B<C>\"\xFF")};
    in.script.tracks = {on, off, track(100, 0, 7)};
    in.barSeconds = 2;
    in.loudnessDb = std::vector<float>(100, -12.0f);
    const std::string svg = timelinePlotSvg(in);
    std::ofstream(dir / "t.svg") << svg;

    // An XML reader takes it, and finds every bar with its tooltip and its numbers.
    const std::string reader =
        "import sys, xml.etree.ElementTree as E\n"
        "n = '{http://www.w3.org/2000/svg}'\n"
        "r = E.parse(sys.argv[1]).getroot()\n"
        "for g in r.iter(n + 'g'):\n"
        "    if 'track' in g.get('class').split():\n"
        "        print(g.get('class'), g.get('data-layer'), g.get('data-start'), g.get('data-end'), "
        "g.find(n + 'title').text)\n";
    std::ofstream(dir / "read.py") << reader;
    std::string out;
    ASSERT_EQ(runCommand("/usr/bin/python3 " + (dir / "read.py").string() + " " + (dir / "t.svg").string(), &out), 0)
        << out;
    EXPECT_EQ(out,
              "track 2 0 4.98 layer 2, 0 to 4.98 s: SCENE3D RENDER FLIGHT\n"
              "track disabled 2 5 9.98 layer 2, 5 to 9.98 s (disabled): GL STATE A&B<C>\"\xC3\xBF\n"
              "track 7 1.67 1.67 layer 7, 1.67 to 1.67 s: (no effects)\n");
    EXPECT_NE(svg.find("T&lt;&amp;&gt;&quot;&apos;\xC3\xA9?"), std::string::npos);  // the title, as Latin-1
    EXPECT_EQ(count(svg, "fill=\"url(#hatch)\""), 2u);  // the disabled bar and the legend
    EXPECT_NE(svg.find("&lt;drop&gt;"), std::string::npos);
    EXPECT_NE(svg.find("class=\"loudness\""), std::string::npos);
    // Bars 1 to 6 on the axis (2 s each over the 10 s shown).
    const std::string bars = svg.substr(svg.find("class=\"bars\""), svg.find("class=\"layers\"") - svg.find("class=\"bars\""));
    EXPECT_EQ(count(bars, "</text>"), 7u) << bars;  // "bar" and 1..6
}

TEST(TimelinePlot, QuorilIsDrawnWithEveryTrackAndSection) {
    const auto dir = makeTempDir("plot-quoril");
    const std::string source = std::string(GLTOLV_SOURCE_DIR) + "/production/timeline.tls";
    std::string out;
    ASSERT_EQ(runCommand(std::string(GLTOLV_TOOL) + " sqp plot " + source + " " + (dir / "q.svg").string() +
                             " --bar 1.866667",
                         &out),
              0)
        << out;
    const std::string svg = fileText(dir / "q.svg");
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(compileTimelineSource(fileText(source), source, bytes, error)) << error;
    TimelineScript script;
    ASSERT_TRUE(parseTimeline(script, bytes.data(), bytes.size()).complete);
    EXPECT_EQ(count(svg, " data-index=\""), script.tracks.size());
    EXPECT_EQ(count(svg, "<title>layer "), script.tracks.size());
    for (const char* name : {"intro", "build", "main", "bridge", "breakdown", "rise", "main2", "outro"})
        EXPECT_NE(svg.find(std::string(">") + name + " from "), std::string::npos) << name;
    // The bar axis counts from the first marker: bar 69 (outro) at 126.93 s.
    EXPECT_NE(svg.find(">69</text>"), std::string::npos);
}

TEST(TimelinePlot, TheCommandSaysWhatIsWrong) {
    const auto dir = makeTempDir("plot-errors");
    std::ofstream(dir / "bad.tls") << "title \"x\"\ntrack \"t\" { start 0 end 1 layer 0 effect GL\n";
    std::ofstream(dir / "cut.sqp") << "QUORIL\r";
    std::ofstream(dir / "ok.tls") << "end 2\n";
    std::ofstream(dir / "noise.mp3") << "not an mp3";
    const std::string d = dir.string() + "/";
    struct Case {
        std::string args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"plot " + d + "ok.tls", 2, "plot takes SCRIPT OUT.svg"},
        {"plot " + d + "missing.tls " + d + "o.svg", 1, "missing.tls"},
        {"plot " + d + "bad.tls " + d + "o.svg", 1, "bad.tls:"},
        {"plot " + d + "cut.sqp " + d + "o.svg", 1, "cut.sqp: script cut short"},
        {"plot " + d + "ok.tls " + d + "o.svg --bar 0", 2, "--bar wants"},
        {"plot " + d + "ok.tls " + d + "o.svg --bar", 2, "--bar wants"},
        {"plot " + d + "ok.tls " + d + "o.svg --music " + d + "noise.mp3", 1, "noise.mp3"},
        {"plot " + d + "ok.tls " + d + "no/such/folder/o.svg", 1, "cannot write"},
        {"plot " + d + "ok.tls " + d + "o.svg --colour red", 2, "unknown option --colour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out;
        EXPECT_EQ(runCommand(std::string(GLTOLV_TOOL) + " sqp " + c.args, &out), c.status) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}
