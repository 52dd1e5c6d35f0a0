// imageLoad and imageReadHeader through the resource files: files in the
// working directory, messages that name the file, and nesting inside an open file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "resources/files.h"
#include "tests/textures/image_fixture.h"
#include "textures/image.h"

namespace {

namespace fs = std::filesystem;

// Runs each test inside its own temporary working directory.
class ImageLoad : public testing::Test {
protected:
    // previous is the working directory to return to, since SetUp moves into dir.
    fs::path dir, previous;

    void SetUp() override {
        previous = fs::current_path();
        // The process id keeps concurrent test processes out of each other's directories. pics is
        // made for the nested name.
        dir = fs::temp_directory_path() / ("gltolv_imgload_" + std::to_string(::getpid()));
        fs::create_directories(dir / "pics");
        fs::current_path(dir);
    }
    void TearDown() override {
        // Leaves dir before removing it, so the process is not left in a deleted working
        // directory.
        fs::current_path(previous);
        fs::remove_all(dir);
    }

    static void write(const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream out(name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

// 2 x 2 grey with L = 0: the low 200 at scale 1 halves in the single synthesis step, so all four
// pixels are 100.
PackedFixture flatGrey() {
    PackedFixture f;
    f.tables[0] = {1, 1};
    f.symbols[0] = {2, 0, 0, 0};
    f.values[0] = {200};
    return f;
}

TEST_F(ImageLoad, LoadsThroughTheResourceFiles) {
    write("pics/flat.pk", flatGrey().bytes());
    std::vector<uint8_t> pixels;
    ImageHeader h;
    // The upper-case name with a backslash must still find pics/flat.pk.
    ASSERT_TRUE(imageLoad(pixels, h, "PICS\\FLAT.PK", true));
    EXPECT_EQ(pixels, (std::vector<uint8_t>{100, 100, 100, 100}));
    EXPECT_EQ(h.bitsPerPixel, 8);

    ImageHeader only;
    ASSERT_TRUE(imageReadHeader("pics/flat.pk", only));
    EXPECT_EQ(only.width, 2);
    // Reading only the header still fills the per-channel counts, here the four symbols of channel
    // 0.
    EXPECT_EQ(only.symbolCount[0], 4u);
}

TEST_F(ImageLoad, FaultsNameTheFileAndLeaveThePixels) {
    auto bad = flatGrey();
    // 20 levels is over the limit of 16 and is the file's only fault.
    bad.levels = 20;
    write("bad.pk", bad.bytes());
    struct Case {
        const char* name;
        const char* message;
    };
    for (const Case& c :
         {Case{"bad.pk", "packed image \"bad.pk\": 20 levels, at most 16"},
          Case{"none.pk", "packed image \"none.pk\": the file is missing or empty"}}) {
        std::vector<uint8_t> pixels(3, 9);
        ImageHeader h;
        // imageLoad reports on standard error, putting the quoted file name before the decoder's
        // message.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(imageLoad(pixels, h, c.name, true));
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(pixels, std::vector<uint8_t>(3, 9));
        EXPECT_EQ(h.width, 0);
    }
    ImageHeader h;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(imageReadHeader("none.pk", h));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("\"none.pk\""), std::string::npos);
}

TEST_F(ImageLoad, OuterFileSurvivesANestedLoad) {
    // The material section decodes pictures while the definition file is open.
    write("outer.ini", {'[', 'A', ']', '\r', '\n', 'K', '=', '1'});
    write("flat.pk", flatGrey().bytes());
    MemFile outer;
    // The outer file is opened and its first line read before the picture load. The second line
    // must still follow afterwards, so the load must not move or close it.
    LoadFile(outer, "outer.ini");
    std::string line;
    ReadLine(outer, line);
    EXPECT_EQ(line, "[A]");
    std::vector<uint8_t> pixels;
    ImageHeader h;
    ASSERT_TRUE(imageLoad(pixels, h, "flat.pk", true));
    ReadLine(outer, line);
    EXPECT_EQ(line, "K=1");
    CloseFile(outer);
}

}  // namespace
