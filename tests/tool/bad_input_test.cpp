// gltolv-tool on input that is not what a command reads: a folder, an empty file, a
// file cut short, a text with a NUL byte. Every command says what is wrong on
// standard error and exits 1; none aborts.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "test_support.h"

namespace {
// Set at the start of the test; writeText and tool both work inside it.
std::filesystem::path Dir;

// Binary mode writes the bytes unchanged, NUL bytes included.
void writeText(const std::string& name, const std::string& bytes) {
    std::ofstream(Dir / name, std::ios::binary) << bytes;
}

// Standard error only; standard output is dropped.
int tool(const std::string& args, std::string* err) {
    // Runs inside Dir so the short file names in the cases resolve there.
    return runCommand("{ cd '" + Dir.string() + "' && " + GLTOLV_TOOL + " " + args + " >/dev/null; }", err);
}
}  // namespace

TEST(ToolBadInput, EveryCommandReportsWhatIsWrongAndExitsOne) {
    Dir = makeTempDir("tool-bad-input");
    std::filesystem::create_directory(Dir / "folder");
    // A source holding only a comment and blank lines counts as empty.
    writeText("empty.tls", "# only a comment\n\n");
    writeText("empty.tsrc", "  \n");
    writeText("one.tls", "title \"t\"\nstart 0\nend 1\ntrack \"a\" { start 0 end 1 layer 0\n"
                         "  effect GL CLEARCOLOR { param R constant 1 } }\n");
    writeText("nul.song", std::string("title x\ntempo 120\0\n", 20));
    std::string err;
    // one.sqp must compile correctly for the cut copy below to exist.
    ASSERT_EQ(tool("sqp compile one.tls one.sqp", &err), 0) << err;
    // The first 40 bytes hold the header lines but no track.
    ASSERT_EQ(runCommand("cd '" + Dir.string() + "' && head -c 40 one.sqp > cut.sqp"), 0);
    // 100 zero bytes, far short of the 22020 that the tex commands expect.
    ASSERT_EQ(runCommand("cd '" + Dir.string() + "' && head -c 100 /dev/zero > short.tex"), 0);

    const struct {
        const char* args;
        const char* says;
    } cases[] = {
        {"img info folder", "cannot read folder: it is a folder"},
        {"img decode folder out.png", "cannot read folder: it is a folder"},
        {"img encode folder out.pki", "cannot read folder: it is a folder"},
        {"sqp decompile folder", "cannot read folder: it is a folder"},
        {"sqp dump folder", "cannot read folder: it is a folder"},
        {"sqp eval folder 0 0 R 0", "cannot read folder: it is a folder"},
        {"sqp compile folder out.sqp", "cannot read folder: it is a folder"},
        {"tex compile folder out.tex", "cannot read folder: it is a folder"},
        {"tex decompile folder", "cannot read folder: it is a folder"},
        {"tex run folder 16 out.png", "cannot read folder: it is a folder"},
        {"synth folder out.mp3", "cannot read folder: it is a folder"},
        {"live push folder", "cannot read folder: it is a folder"},
        {"ls empty.tls", "status 306: not a data package"},
        {"sqp dump cut.sqp", "script cut short"},
        {"sqp eval cut.sqp 0 0 R 0", "no track to pick"},
        {"sqp decompile cut.sqp", "script cut short"},
        {"tex decompile short.tex", "has 100 bytes, not 22020: cut short"},
        {"tex run short.tex 16 out.png", "has 100 bytes, not 22020: cut short"},
        {"sqp compile empty.tls out.sqp", "the source is empty"},
        {"tex compile empty.tsrc out.tex", "the source is empty"},
        {"synth nul.song out.mp3", "line 2: a NUL byte"},
    };
    for (const auto& c : cases) {
        // Tags every failure below with the command that caused it.
        SCOPED_TRACE(c.args);
        EXPECT_EQ(tool(c.args, &err), 1) << err;
        // Each message only needs to appear somewhere in standard error.
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
}
