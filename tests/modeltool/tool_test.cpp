// gltolv-tool model as a command: the same source gives the same bytes on every run,
// a faulty source names its line, exits 1 and writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "model_test_util.h"
#include "test_support.h"

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty vector.
std::vector<uint8_t> readBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Changes into `dir` inside a shell group so that relative paths resolve there, and throws away
// standard output. The exit status is returned, and the messages checked by the tests come through
// `err`.
int tool(const std::filesystem::path& dir, const std::string& args, std::string* err) {
    return runCommand("{ cd '" + dir.string() + "' && " + GLTOLV_TOOL + " model " + args + " >/dev/null; }", err);
}

const char* const Source =
    "mesh Ring\n  torus segments 12 sides 6\n  key rotation 0 0 0 0 1\n  key rotation 60 120 0 0 1\n"
    "mesh Ball\n  sphere radius 0.3 at 1 0 0\n  parent Ring\n"
    "camera C\n  position 0 -6 2\n  target 0 0 0\n"
    "light L\n  position 2 2 4\n";

}  // namespace

// Two runs into different output files must give identical bytes. Those bytes must also equal
// compileModelSource on the same text run in process.
TEST(ModelTool, SameSourceSameBytesAndFaultsWriteNothing) {
    const std::filesystem::path dir = makeTempDir("model-tool");
    std::ofstream(dir / "scene.model") << Source;
    std::string err;
    ASSERT_EQ(tool(dir, "scene.model one.3ds", &err), 0) << err;
    ASSERT_EQ(tool(dir, "scene.model two.3ds", &err), 0) << err;
    const std::vector<uint8_t> one = readBytes(dir / "one.3ds");
    EXPECT_FALSE(one.empty());
    EXPECT_EQ(one, readBytes(dir / "two.3ds"));
    EXPECT_EQ(one, modeltest::compile(Source));

    std::ofstream(dir / "bad.model") << "mesh A\n  box\n  key position 0 1 2\n";
    // A faulty source exits 1, names its file and line, and leaves no output file behind.
    EXPECT_EQ(tool(dir, "bad.model bad.3ds", &err), 1);
    EXPECT_NE(err.find("model: bad.model: line 3: 'key position' takes FRAME X Y Z"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.3ds"));

    std::ofstream(dir / "empty.model") << "# nothing yet\n";
    EXPECT_EQ(tool(dir, "empty.model empty.3ds", &err), 1);
    EXPECT_NE(err.find("the source is empty"), std::string::npos) << err;
    EXPECT_EQ(tool(dir, "missing.model x.3ds", &err), 1);
    EXPECT_NE(err.find("cannot read missing.model"), std::string::npos) << err;
    // With only one argument, the tool exits 2 with the usage line.
    EXPECT_EQ(tool(dir, "scene.model", &err), 2);
    EXPECT_NE(err.find("usage: gltolv-tool model SRC OUT.3DS"), std::string::npos) << err;
}

TEST(ModelTool, TheDocumentedExampleCompiles) {
    std::ifstream in(std::string(GLTOLV_SOURCE_DIR) + "/docs/model-format.md");
    const std::string doc{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Takes the text between the "A complete example" heading and the next "## Lines" heading.
    const size_t from = doc.find("## A complete example\n"), to = doc.find("\n## Lines");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    // The indented block, without its four spaces of indentation.
    std::istringstream section(doc.substr(from, to - from));
    std::string text, line;
    while (std::getline(section, line))
        if (line.rfind("    ", 0) == 0) text += line.substr(4) + "\n";
    const ModelSource m = modeltest::parse(text);
    size_t vertices = 0;
    for (const SourceObject& o : m.objects) vertices += o.vertices.size();
    EXPECT_EQ(m.objects.size(), 4u);
    // These counts pin the example down, so changing the document's example changes these numbers.
    EXPECT_EQ(vertices, 465u);
    EXPECT_EQ(m.cameras.size(), 1u);
    EXPECT_EQ(m.lights.size(), 2u);
}
