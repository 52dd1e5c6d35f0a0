// gltolv-tool sqp end to end: compile, dump, eval and decompile on real files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// status stays -1 when the command could not be started or did not exit normally.
struct RunResult {
    int status = -1;
    std::string out;
};

// Runs the tool through the shell, keeps its standard output and drops its standard error.
RunResult run(const std::string& args) {
    RunResult r;
    std::string cmd = std::string(GLTOLV_TOOL) + " " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    // A run ended by a signal reports -1, so it never matches an expected exit status.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// Reads in binary so compiled bytes compare exactly.
std::string readFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& p, const std::string& s) {
    std::ofstream f(p, std::ios::binary);
    f << s;
}

// Each test starts with a.tls already compiled to a.sqp in a directory of its own.
class SqpTool : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping happens before dir is set, so TearDown then finds it empty and removes nothing.
        if (!fs::exists(GLTOLV_TOOL)) GTEST_SKIP() << "gltolv-tool is not built: " << GLTOLV_TOOL;
        // The process id in the name keeps parallel test processes out of each other's files.
        dir = fs::temp_directory_path() / ("gltolv_sqp_" + std::to_string(getpid()));
        fs::create_directories(dir);
        writeFile(dir / "a.tls", R"(title "Tool test"
start 1.5
end 10
track fade {
  start 10
  length 2
  layer 4
  effect GL CLEARCOLOR {
    param R sine freq 1 amp 2 offset 3 phase 90
    param G linear 0:0 0.5:1 1:0.5 min 0 max 1
    param B spectrum band 100 width 0 amp 2 offset 0.25
  }
}
)");
        // Every test reads a.sqp, so a failed compile stops the test here.
        ASSERT_EQ(run("sqp compile " + q("a.tls") + " " + q("a.sqp")).status, 0);
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }
    // Quotes the full path so the shell passes it as one word.
    std::string q(const std::string& name) const { return "'" + (dir / name).string() + "'"; }
    fs::path dir;
};

}  // namespace

// Start 1.5 s gives 90 and end 10 gives 600; G's linear curve shows as mode 100; phase 90 degrees
// is shown as pi / 2 in radians.
TEST_F(SqpTool, DumpPrintsTheLoadedModelAsJson) {
    RunResult r = run("sqp dump " + q("a.sqp"));
    ASSERT_EQ(r.status, 0);
    for (const char* piece : {"\"startFrame\": 90", "\"endFrame\": 600", "\"title\": \"TOOL TEST\"",
                              "\"trackCount\": 1", "\"length\": 120", "\"layer\": 4", "\"type\": \"GL\"",
                              "\"command\": \"CLEARCOLOR\"", "\"name\": \"G\"", "\"mode\": 100",
                              "{\"frame\": 60, \"tangentScale\": 0.5, \"value\": {\"x\": 1, \"y\": 0, \"z\": 0}, "
                              "\"tangent\": {\"x\": 0.25, \"y\": 0, \"z\": 0}}",
                              "\"phase\": 1.5707964"})
        EXPECT_NE(r.out.find(piece), std::string::npos) << piece << "\n" << r.out;
}

// a.tls has one track holding one effect, so a 1 in either of the first two places fails.
TEST_F(SqpTool, EvalPrintsParamValue) {
    std::string bands;
    // 512 comma-separated values, 16 per line, all 0 except 0.5 at index 100.
    for (int i = 0; i < 512; ++i) bands += (i == 100 ? "0.5" : "0") + std::string(i % 16 == 15 ? "\n" : ", ");
    writeFile(dir / "bands.txt", bands);
    // Three values are too few for a band file, so eval exits 1.
    writeFile(dir / "short.txt", "1 2 3");
    struct Case {
        std::string args;
        int status;
        std::string out;
    };
    // R: 2 * sin(90 degrees) + 3 = 5. G at frame 1000 lies past the last key and keeps its value
    // 0.5. B with width 0 and band 100 at 0.5 gives 2 * 0.5 + 0.25 = 1.25, or just the offset 0.25
    // with no bands.
    const Case cases[] = {
        {"0 0 R 0", 0, "5\n"},
        {"0 0 r 0", 0, "5\n"},  // names are matched upper case
        {"0 0 G 30", 0, "0.5\n"},
        {"0 0 G 1000", 0, "0.5\n"},
        {"0 0 B 0", 0, "0.25\n"},
        {"0 0 B 0 --bands " + q("bands.txt"), 0, "1.25\n"},
        {"--bands " + q("bands.txt") + " 0 0 B 0", 0, "1.25\n"},
        {"0 0 B 0 --bands " + q("short.txt"), 1, ""},
        {"1 0 R 0", 1, ""},
        {"0 1 R 0", 1, ""},
        {"0 0 Z 0", 1, ""},
        {"0 0 R x", 1, ""},
        {"0 0 R", 2, ""},
    };
    for (const Case& c : cases) {
        RunResult r = run("sqp eval " + q("a.sqp") + " " + c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.out, c.out) << c.args;
    }
}

TEST_F(SqpTool, DecompileThenCompileGivesTheSameBytes) {
    RunResult r = run("sqp decompile " + q("a.sqp"));
    ASSERT_EQ(r.status, 0);
    writeFile(dir / "b.tls", r.out);
    ASSERT_EQ(run("sqp compile " + q("b.tls") + " " + q("b.sqp")).status, 0);
    EXPECT_EQ(readFile(dir / "b.sqp"), readFile(dir / "a.sqp"));
}

// Broken source exits 1 without writing an output file, a missing file exits 1, and an unknown
// subcommand exits 2.
TEST_F(SqpTool, BadInputGivesAStatusNotACrash) {
    writeFile(dir / "bad.tls", "track {\n  layer -1\n}\n");
    EXPECT_EQ(run("sqp compile " + q("bad.tls") + " " + q("bad.sqp")).status, 1);
    EXPECT_FALSE(fs::exists(dir / "bad.sqp"));
    EXPECT_EQ(run("sqp dump " + q("missing.sqp")).status, 1);
    EXPECT_EQ(run("sqp frobnicate").status, 2);

    // A script cut short dumps what was complete, the header without its track,
    // and fails.
    std::string bytes = readFile(dir / "a.sqp");
    // Dropping the last 5 bytes leaves the header whole and the only track incomplete.
    writeFile(dir / "cut.sqp", bytes.substr(0, bytes.size() - 5));
    RunResult d = run("sqp dump " + q("cut.sqp"));
    EXPECT_EQ(d.status, 1);
    EXPECT_NE(d.out.find("\"trackCount\": 0"), std::string::npos) << d.out;
    EXPECT_NE(d.out.find("\"startFrame\": 90"), std::string::npos) << d.out;
    EXPECT_EQ(run("sqp decompile " + q("cut.sqp")).status, 1);
}
