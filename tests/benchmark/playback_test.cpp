// The benchmark end to end: the real player plays a small production made here in
// real time and reports what it drew. The counts must add up; how many frames a
// machine manages is never judged.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "app/options.h"
#include "platform/display.h"
#include "test_support.h"

namespace {
// Three seconds: a clear colour all along, a blue polygon from 0.5 s on, and a
// marker at 1 s so the report has two sections in the first two seconds.
const char* Timeline = R"(
title "bench"
start 0
end 3
markers 0 1
track "back" {
  start 0  length 3  layer 0
  effect GL CLEARCOLOR { param R constant 1  param G constant 0  param B constant 0  param A constant 1 }
  effect GL STATE { param NAME text CLEAR  param VALUE constant 3 }
}
track "front" {
  start 0  length 3  layer 1
  effect GL FULLSCREENPOLY { param R constant 0  param G constant 0  param B constant 1  param A constant 1 }
}
)";

// Single quotes keep each path one word in the shell command lines built below, even when it holds
// spaces.
std::string quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// Builds a playable production in a fresh temporary directory and returns that directory. It
// writes the timeline source and a stage tree whose scr folder holds a materials ini with only its
// section header. It then compiles the timeline into stage/scr/script.sqp, packs the stage into
// quoril.dat and writes a sine mp3 beside it.
std::filesystem::path makeProduction() {
    auto dir = makeTempDir("benchmark");
    auto stage = dir / "stage";
    // Creates both stage and stage/scr; the ofstream below would not open its file without them.
    std::filesystem::create_directories(stage / "scr");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the tool reads it.
    std::ofstream(dir / "timeline.tls") << Timeline;
    std::ofstream(stage / "scr" / "scriptqr.ini") << "[MATERIALS]\r\n";
    std::string out;
    // A failing step is recorded with EXPECT, not ASSERT, so the directory is still returned, and
    // the tool's output is printed with the failure. Compiling comes first because the pack below
    // takes the stage that holds script.sqp.
    EXPECT_EQ(runCommand(std::string(GLTOLV_TOOL) + " sqp compile " + quote(dir / "timeline.tls") + " " +
                             quote(stage / "scr" / "script.sqp"),
                         &out),
              0)
        << out;
    EXPECT_EQ(runCommand(std::string(GLTOLV_TOOL) + " pack " + quote(dir / "quoril.dat") + " " + quote(stage), &out), 0)
        << out;
    // The music lasts 3.0 s, as long as the timeline's end 3.
    EXPECT_TRUE(writeSineMp3((dir / "quoril.mp3").string(), 3.0, 440, 0.3));
    return dir;
}

// Standard output alone (the table), standard error apart.
int runPlayer(const std::filesystem::path& dir, const std::string& args, std::string& out, std::string& err) {
    // The player runs from the production's directory, beside the files makeProduction wrote, and
    // the environment variable is set for this one command. timeout stops a hung player after 60
    // s. Standard error goes to a file, so the captured output is the table alone.
    int status = runCommand("cd " + quote(dir) + " && GLTOLV_NO_DIALOGS=1 timeout 60 " + GLTOLV_PLAYER + " " + args +
                                " 2>" + quote(dir / "stderr.txt"),
                            &out);
    // Reads the redirected standard error back whole; if the file was never written, err ends up
    // empty.
    std::ifstream in(dir / "stderr.txt");
    std::stringstream s;
    s << in.rdbuf();
    err = s.str();
    return status;
}

// The number after `label` in the table, or -1.
long long tableNumber(const std::string& table, const std::string& label) {
    std::smatch m;
    // The label goes into the pattern unescaped, and only its first match counts. For example,
    // "frames due      150" gives 150.
    if (!std::regex_search(table, m, std::regex(label + R"(\s+(\d+))"))) return -1;
    // The group matches digits only, so std::stoll can only fail on a number too large for long
    // long.
    return std::stoll(m[1]);
}

// Checks the JSON's structure with Python's parser and prints what the test compares.
const char* JsonCheck = R"PY(
import json, sys
d = json.load(open(sys.argv[1]))
def need(ok, what):
    if not ok:
        print("FAIL " + what)
        sys.exit(1)
number = (int, float)
for key, kind in [("title", str), ("window", dict), ("stretch", dict), ("framesDue", int), ("framesDrawn", int),
                  ("drawnPercent", number), ("drawnPerSecond", list), ("duePerSecond", list),
                  ("worstSecond", dict), ("sectionsFrom", str), ("sections", list), ("cpu", dict)]:
    need(isinstance(d.get(key), kind), key)
need(d["window"] == {"width": 320, "height": 240}, "window")
need(d["stretch"]["complete"] is True, "complete")
need(all(isinstance(v, int) for v in d["drawnPerSecond"] + d["duePerSecond"]), "per second")
need(len(d["drawnPerSecond"]) == len(d["duePerSecond"]), "seconds")
need(len(d["cpuPerSecond"]) == len(d["duePerSecond"]), "CPU per second")
need(all(0 <= c["median"] <= c["p99"] for c in d["cpuPerSecond"]), "CPU spread per second")
need(sum(d["drawnPerSecond"]) == d["framesDrawn"], "drawn per second adds up")
need(sum(d["duePerSecond"]) == d["framesDue"], "due per second adds up")
need(all(0 <= a <= b for a, b in zip(d["drawnPerSecond"], d["duePerSecond"])), "drawn within due")
need(sum(s["due"] for s in d["sections"]) == d["framesDue"], "sections due add up")
need(sum(s["drawn"] for s in d["sections"]) == d["framesDrawn"], "sections drawn add up")
for part in ("commands", "swap", "rest", "total"):
    need(isinstance(d["cpu"][part]["median"], number) and isinstance(d["cpu"][part]["p99"], number), part)
    need(0 <= d["cpu"][part]["median"] <= d["cpu"][part]["p99"], part + " spread")
steps = d["startupMs"]
need(list(steps) == ["display", "music open", "loading screen", "loading done", "first frame"], "start-up steps")
need(0 < steps["display"] <= steps["loading screen"] <= steps["loading done"] <= steps["first frame"], "start-up order")
need(steps["display"] < steps["music open"] <= steps["first frame"], "music opened after the display, before the first frame")
w = d["worstSecond"]
need(d["drawnPerSecond"][w["index"]] == w["drawn"] == min(d["drawnPerSecond"]), "worst second")
if "fill" in d:
    need(isinstance(d["fill"]["commands"], list) and d["fill"]["framesMeasured"] <= d["framesDrawn"], "fill")
print("due=%d drawn=%d seconds=%s sections=%s from=%s cpuframes=%d fill=%s" % (
    d["framesDue"], d["framesDrawn"], d["duePerSecond"], [(s["firstFrame"], s["endFrame"]) for s in d["sections"]],
    d["sectionsFrom"], d["cpu"]["frames"], "fill" in d))
)PY";

// A parse error or any failed check makes the script exit non-zero, which fails the test with its
// output. On success the single summary line it prints is returned for the tests to search.
std::string checkJson(const std::filesystem::path& dir, const std::filesystem::path& json) {
    std::ofstream(dir / "check.py") << JsonCheck;
    std::string out;
    EXPECT_EQ(runCommand("python3 " + quote(dir / "check.py") + " " + quote(json), &out), 0) << out;
    return out;
}

// Builds argv as the player would receive it, with the program name first. The words are taken by
// value so that data() gives writable strings that live through the call. o is reset on every
// call, so options from an earlier parse never carry over.
bool parse(std::vector<std::string> words, PlayerOptions& o, std::string& error) {
    // argv needs char*, and this literal is only read, never written.
    std::vector<char*> argv{const_cast<char*>("gltolv")};
    for (auto& w : words) argv.push_back(w.data());
    o = PlayerOptions{};
    return parsePlayerOptions(int(argv.size()), argv.data(), o, error);
}
}  // namespace

// A word after --benchmark is taken as the output path only when it is not a number and not an
// option.
TEST(BenchmarkOptions, TheFileIsOptionalAndNeverTheStartTime) {
    PlayerOptions o;
    std::string error;
    ASSERT_TRUE(parse({"--benchmark"}, o, error)) << error;
    EXPECT_TRUE(o.benchmark && o.benchmarkPath.empty() && o.settingsGiven);
    ASSERT_TRUE(parse({"--benchmark", "out.json", "--window", "320x240", "--fill"}, o, error)) << error;
    EXPECT_TRUE(o.benchmark && o.fill);
    EXPECT_EQ(o.benchmarkPath, "out.json");
    // "30" stays a positional argument, so no path is set.
    ASSERT_TRUE(parse({"--benchmark", "30", "--from", "1", "--to", "2"}, o, error)) << error;
    EXPECT_TRUE(o.benchmarkPath.empty());
    EXPECT_EQ(o.positional, std::vector<std::string>{"30"});
    // An option right after --benchmark is not mistaken for the path.
    ASSERT_TRUE(parse({"--benchmark", "--window", "320x240"}, o, error)) << error;
    EXPECT_TRUE(o.benchmarkPath.empty());
    // --fill alone is refused with this exact message.
    EXPECT_FALSE(parse({"--fill"}, o, error));
    EXPECT_EQ(error, "--fill counts for --benchmark: give both");
    // --export together with --benchmark is refused; only the mention of --benchmark in the error
    // is checked.
    EXPECT_FALSE(parse({"--benchmark", "--export", "a.mp4"}, o, error));
    EXPECT_NE(error.find("--benchmark"), std::string::npos);
    EXPECT_NE(playerUsage().find("  --benchmark [OUT.json]"), std::string::npos);
}

class Benchmark : public ::testing::Test {
protected:
    // The player opens its own window, so a display must exist; an ASSERT failing in SetUp skips
    // the test body.
    void SetUp() override { ASSERT_TRUE(ensureDisplay(1024, 768)); }
};

TEST_F(Benchmark, PlaysTheStretchInRealTimeAndTheCountsAddUp) {
    auto dir = makeProduction();
    std::string table, err;
    // --from 0 --to 2 at the 60 frames per second the table shows gives 120 frames due: 0 to 119.
    ASSERT_EQ(runPlayer(dir, "--benchmark out.json --window 320x240 --from 0 --to 2", table, err), 0) << table << err;
    // Frames 0..119 were due. The clock loop waits for the frame after the start,
    // so frame 0 is never drawn.
    EXPECT_NE(table.find("stretch: frames 0-119 (0.000-2.000 s)\n"), std::string::npos) << table;
    EXPECT_EQ(tableNumber(table, "frames due"), 120) << table;
    long long drawn = tableNumber(table, "frames drawn");
    EXPECT_GE(drawn, 1) << table;
    // Frame 0 is never drawn, so at most 119 of the 120 can be.
    EXPECT_LE(drawn, 119) << table;
    EXPECT_TRUE(std::regex_search(table, std::regex(R"(drawn/due\s+\d+\.\d\d %)"))) << table;
    // The worst second must be one of the two full seconds, 0-1 or 1-2.
    EXPECT_TRUE(std::regex_search(table, std::regex(R"(worst second\s+[01]\.000-[12]\.000 s: \d+ of 60 frames drawn)")))
        << table;
    EXPECT_NE(table.find("sections: between the timeline's markers"), std::string::npos) << table;
    // One row for each marker section: start and end seconds, 60 frames due, then any drawn count.
    EXPECT_TRUE(std::regex_search(table, std::regex(R"(\n\s+0\.000\s+1\.000\s+60\s+\d+)"))) << table;
    EXPECT_TRUE(std::regex_search(table, std::regex(R"(\n\s+1\.000\s+2\.000\s+60\s+\d+)"))) << table;
    // The three parts and their total, each with its median and 99th percentile.
    for (const char* part :
         {"timeline commands", R"(swap \(present\))", R"(rest \(clock loop, spectrum, overlay\))", "total"}) {
        // Each row has the part's name, then two numbers with three decimals, and ends the line.
        // The names with parentheses are given pre-escaped because they go into the pattern as
        // written.
        const std::regex row(std::string(R"(\n\s+)") + part + R"(\s+\d+\.\d{3}\s+\d+\.\d{3}\n)");
        EXPECT_TRUE(std::regex_search(table, row)) << part << "\n" << table;
    }
    // Without --fill the table has no fill section.
    EXPECT_EQ(table.find("fill per command"), std::string::npos);

    const std::string summary = checkJson(dir, dir / "out.json");
    // The JSON's drawn count must equal the table's. Sections are frame ranges from the markers at
    // 0 and 1 s: (0, 60) and (60, 120).
    EXPECT_NE(summary.find("due=120 drawn=" + std::to_string(drawn) + " seconds=[60, 60] sections=[(0, 60), (60, 120)] "
                           "from=markers"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("fill=False"), std::string::npos) << summary;
    // The chart beside the JSON.
    std::ifstream chart(dir / "out.svg");
    std::stringstream svg;
    svg << chart.rdbuf();
    // The chart is written next to the JSON with the same stem and must mark the drawn counts and
    // the worst second.
    EXPECT_NE(svg.str().find("class=\"drawn\""), std::string::npos) << "no out.svg beside out.json";
    EXPECT_NE(svg.str().find("class=\"worst\""), std::string::npos);
}

TEST_F(Benchmark, FillCountsThePixelsOfEachCommand) {
    auto dir = makeProduction();
    std::string table, err;
    // 0.5 to 1.5 s is one second, so 60 frames are due.
    ASSERT_EQ(runPlayer(dir, "--benchmark fill.json --fill --window 320x240 --from 0.5 --to 1.5", table, err), 0)
        << table << err;
    EXPECT_EQ(tableNumber(table, "frames due"), 60) << table;
    // Every measured frame draws the polygon once over the whole window, and clears it once.
    EXPECT_TRUE(std::regex_search(table, std::regex(R"(\n  GL FULLSCREENPOLY\s+1\.00\s+76800\s+1\.000\s)"))) << table;
    // The clear draws no samples itself; its pixels are reported on the cleared row instead.
    EXPECT_TRUE(std::regex_search(table, std::regex(R"(\n  GL STATE\s+1\.00\s+0\s+0\.000\s)"))) << table;
    EXPECT_TRUE(std::regex_search(table, std::regex(R"(\n  total \(overdraw\)\s+76800\s+1\.000\n)"))) << table;
    EXPECT_TRUE(std::regex_search(table, std::regex(R"(\n  cleared \(GL STATE CLEAR\)\s+76800\s+1\.000\n)"))) << table;
    const std::string summary = checkJson(dir, dir / "fill.json");
    EXPECT_NE(summary.find("due=60 "), std::string::npos) << summary;
    EXPECT_NE(summary.find("fill=True"), std::string::npos) << summary;
}
