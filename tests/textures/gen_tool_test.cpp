// gltolv-tool tex: compile, decompile and run through the real binary.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "textures/gen.h"
#include "textures/gen_text.h"

namespace {
// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the built tool through the shell, sends stdout to output and drops stderr, and returns the
// exit code, or -1 if the process did not exit normally. The arguments go in unquoted, so the
// paths must not contain spaces.
int runTool(const std::string& args, const std::string& output = "/dev/null") {
    const std::string command = std::string(GLTOLV_TOOL) + " " + args + " >" + output + " 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each process gets its own temporary directory named after its process id, so two runs at once do
// not share files; TearDown removes the directory with everything in it.
class TexToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip leaves dir empty, and TearDown checks for that before removing anything.
        if (!std::filesystem::exists(GLTOLV_TOOL)) GTEST_SKIP() << "gltolv-tool is not built";
        dir = std::filesystem::temp_directory_path() / ("gltolv_tex_tool_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    std::string path(const char* name) const { return (dir / name).string(); }
    std::filesystem::path dir;
};
}  // namespace

TEST_F(TexToolTest, CompileRunAndDecompile) {
    const char* source =
        "list 0\n"
        "noise dst=0 cell=4 seed=3 range=256 colour=1\n"
        "checker dst=1 cellWidth=2 cellHeight=2 ar=255 br=40 bg=40 bb=40\n"
        "list 4\n"
        "mix a=0 b=1 dst=4 ka=0.5 kb=0.5\n"
        "sineWarp src=4 dst=4 fy=0.3 ay=1.5 fx=0.2 ax=2\n";
    std::ofstream(path("p.txt")) << source;
    ASSERT_EQ(runTool("tex compile " + path("p.txt") + " " + path("p.tex")), 0);
    const std::string bytes = readFile(path("p.tex"));
    ASSERT_EQ(bytes.size(), TexFileBytes);

    // The picture is the program run in this process from seed 0.
    ASSERT_EQ(runTool("tex run " + path("p.tex") + " 16x8 " + path("p.ppm")), 0);
    // The tool's output must equal this process running the same bytes from seed 0 at 16 by 8:
    // buffer 4 written after a binary PPM header.
    TexGen.genSeed = 0;
    genSetSize(16, 8);
    genRunProgram(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    const std::string expected = "P6\n16 8\n255\n" + std::string(TexGen.genBuffers[4].begin(), TexGen.genBuffers[4].end());
    genRelease();
    EXPECT_EQ(readFile(path("p.ppm")), expected);
    // A single number is also accepted as a size; for the .png output only the three signature
    // bytes after the first byte are checked.
    ASSERT_EQ(runTool("tex run " + path("p.tex") + " 16 " + path("p.png")), 0);
    EXPECT_EQ(readFile(path("p.png")).substr(1, 3), "PNG");

    // Decompiling and compiling again gives the same bytes.
    ASSERT_EQ(runTool("tex decompile " + path("p.tex"), path("back.txt")), 0);
    ASSERT_EQ(runTool("tex compile " + path("back.txt") + " " + path("back.tex")), 0);
    EXPECT_EQ(readFile(path("back.tex")), bytes);
}

// Exit code 1 means a failed compile or an unreadable or malformed program; 2 means a bad size
// argument or an unknown subcommand.
TEST_F(TexToolTest, RejectsBadInput) {
    std::ofstream(path("bad.txt")) << "list 0\nswirl\n";
    EXPECT_EQ(runTool("tex compile " + path("bad.txt") + " " + path("bad.tex")), 1);
    // A failed compile must not leave an output file behind.
    EXPECT_FALSE(std::filesystem::exists(path("bad.tex")));
    std::ofstream(path("empty.tex"));
    for (const char* size : {"3", "0", "16x6", "8192", "x", "16x"})
        EXPECT_EQ(runTool("tex run " + path("empty.tex") + " " + size + " " + path("o.ppm")), 2) << size;
    EXPECT_EQ(runTool("tex run " + path("missing.tex") + " 4 " + path("o.ppm")), 1);
    EXPECT_EQ(runTool("tex frobnicate"), 2);
    // An empty file runs as a program of zeros, a black picture, but its size is
    // wrong for a program: the picture is written and the command fails.
    ASSERT_EQ(runTool("tex run " + path("empty.tex") + " 2x4 " + path("o.ppm")), 1);
    // 2 by 4 pixels at 3 bytes each make 24 zero bytes after the header.
    EXPECT_EQ(readFile(path("o.ppm")), "P6\n2 4\n255\n" + std::string(24, '\0'));
}
