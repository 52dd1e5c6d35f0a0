// gltolv-tool img run as a program: encode, decode and info on real files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/textures/image_fixture.h"
#include "textures/image_io.h"

namespace {

namespace fs = std::filesystem;

class ImageTool : public testing::Test {
protected:
    // A fresh directory per test, named by process id and test name, holds inputs, outputs and the
    // captured streams.
    fs::path dir;

    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("gltolv_img_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        // GLTOLV_TOOL is the path of the built tool. Every test needs it, so SetUp stops here when
        // it is absent.
        ASSERT_TRUE(fs::exists(GLTOLV_TOOL)) << "build gltolv-tool first: " << GLTOLV_TOOL;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const char* name) const { return (dir / name).string(); }

    // Runs the tool; returns its exit status, with standard output and error kept.
    int run(const std::string& args, std::string* out = nullptr, std::string* err = nullptr) {
        // Both streams go to files in dir that each run overwrites. They are read back only when
        // asked for.
        std::string cmd = std::string(GLTOLV_TOOL) + " img " + args + " >" + path("stdout") +
                          " 2>" + path("stderr");
        int status = std::system(cmd.c_str());
        if (out) *out = text(path("stdout"));
        if (err) *err = text(path("stderr"));
        // A tool ended by a signal has no exit status, so -1 marks that.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static std::string text(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static void write(const std::string& p, const std::vector<uint8_t>& bytes) {
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    static PlainPicture read(const std::string& p) {
        PlainPicture picture;
        std::string error;
        EXPECT_TRUE(readPictureFile(p, picture, error)) << error;
        return picture;
    }
};

TEST_F(ImageTool, EncodeThenDecodeComesBackClose) {
    struct Case {
        const char* in;
        const char* out;
        int channels;
    };
    // Each case writes a natural picture in one format, packs it at quality 100 and unpacks it
    // into the same kind of file.
    for (const Case& c : {Case{"in.ppm", "back.ppm", 3}, Case{"in.png", "back.png", 3},
                          Case{"grey.pgm", "back.pgm", 1}, Case{"grey.png", "greyback.png", 1}}) {
        PlainPicture source{160, 96, c.channels, naturalPicture(160, 96, c.channels)};
        std::string error;
        ASSERT_TRUE(writePictureFile(path(c.in), source, error)) << error;
        std::string err;
        ASSERT_EQ(
            run("encode " + path(c.in) + " " + path("x.pk") + " --quality 100", nullptr, &err), 0)
            << err;
        ASSERT_EQ(run("decode " + path("x.pk") + " " + path(c.out), nullptr, &err), 0) << err;
        PlainPicture back = read(path(c.out));
        EXPECT_EQ(back.width, 160);
        EXPECT_EQ(back.height, 96);
        ASSERT_EQ(back.channels, c.channels) << c.in;
        // 40 dB allows a mean squared error of about 6.5 per byte.
        EXPECT_GE(psnr(source.pixels, back.pixels), 40.0) << c.in;
    }
}

TEST_F(ImageTool, DecodesAHandWrittenFileExactly) {
    // 2 x 2 grey, L = 0: low 200, vertical detail 40, diagonal -20 (the run
    // writes the one zero of the horizontal detail).
    PackedFixture f;
    // 200 is the low. The run takes the second value 0 with length symbol 0, so it writes one
    // zero. Then 40 and -20 come from the third and fourth values.
    f.tables[0] = {1, 1};
    f.symbols[0] = {2, 1, 0, 2, 3};
    f.values[0] = {200, 0, 40, 20};
    write(path("hand.pk"), f.bytes());
    std::string err;
    ASSERT_EQ(run("decode " + path("hand.pk") + " " + path("hand.pgm"), nullptr, &err), 0) << err;
    // One inverse step: the columns give 240 C, 160 C and -20 C, 20 C. The rows then give 110, 130
    // and 90, 70, shown here in hex after the exact PGM header.
    EXPECT_EQ(text(path("hand.pgm")), std::string("P5\n2 2\n255\n") + "\x6e\x82\x5a\x46");
    // The same grey picture as PPM repeats each value three times.
    ASSERT_EQ(run("decode " + path("hand.pk") + " " + path("hand.ppm"), nullptr, &err), 0) << err;
    EXPECT_EQ(read(path("hand.ppm")).pixels,
              (std::vector<uint8_t>{110, 110, 110, 130, 130, 130, 90, 90, 90, 70, 70, 70}));
}

TEST_F(ImageTool, ColourGoesOutInRgbOrder) {
    // The PPM must hold R 89, G 98, B 141 at each of the four pixels, while the reference layout
    // is B, G, R.
    write(path("c.pk"), uniformColourFixture().bytes());
    ASSERT_EQ(run("decode " + path("c.pk") + " " + path("c.ppm")), 0);
    EXPECT_EQ(read(path("c.ppm")).pixels,
              (std::vector<uint8_t>{89, 98, 141, 89, 98, 141, 89, 98, 141, 89, 98, 141}));
    std::string err;
    // A colour picture cannot be written as PGM, and that refusal exits with status 1.
    EXPECT_EQ(run("decode " + path("c.pk") + " " + path("c.pgm"), nullptr, &err), 1);
    EXPECT_NE(err.find("cannot be written as PGM"), std::string::npos) << err;
}

TEST_F(ImageTool, InfoPrintsTheHeader) {
    PlainPicture source{64, 32, 3, naturalPicture(64, 32, 3)};
    std::string error, out, err;
    ASSERT_TRUE(writePictureFile(path("in.ppm"), source, error)) << error;
    // Two levels need sides divisible by 8, which 64 and 32 are. info must echo the chosen levels
    // and value bits.
    ASSERT_EQ(run("encode " + path("in.ppm") + " " + path("x.pk") + " --levels 2 --value-bits 6"),
              0);
    ASSERT_EQ(run("info " + path("x.pk"), &out, &err), 0) << err;
    for (const char* line : {"size: 64 x 32", "bits per pixel: 24 (Y, U, V)", "levels: 2",
                             "values of 6 bits", "channel 2:", "status: decodes"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

TEST_F(ImageTool, FaultsAndMistakesGiveMessagesAndStatus) {
    PackedFixture bad;
    bad.bitsPerPixel = 16;
    write(path("bad.pk"), bad.bytes());
    write(path("junk.png"), {1, 2, 3});
    // Width 15 is odd, so the encoder refuses it although the PGM itself reads fine.
    PlainPicture odd{15, 8, 1, std::vector<uint8_t>(120, 9)};
    std::string error;
    ASSERT_TRUE(writePictureFile(path("odd.pgm"), odd, error));
    struct Case {
        std::string args;
        int status;
        const char* message;
    };
    // Status 1 marks unreadable or refused data, status 2 a bad command line. The empty message
    // for info checks only the status.
    const Case cases[] = {
        {"decode " + path("bad.pk") + " " + path("o.png"), 1, "bad.pk\": 16 bits per pixel"},
        {"info " + path("bad.pk"), 1, ""},
        {"decode " + path("none.pk") + " " + path("o.png"), 1, "cannot read"},
        {"encode " + path("junk.png") + " " + path("o.pk"), 1, "junk.png"},
        {"encode " + path("odd.pgm") + " " + path("o.pk"), 1, "size 15x8 is odd"},
        {"encode " + path("odd.pgm") + " " + path("o.pk") + " --quality 101", 2, "--quality"},
        {"encode " + path("odd.pgm") + " " + path("o.pk") + " --levels", 2, "needs a number"},
        {"encode " + path("odd.pgm"), 2, "needs IN and OUT"},
        {"frobnicate", 2, "unknown sub-command"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(run(c.args, nullptr, &err), c.status) << c.args;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.args << "\n" << err;
    }
}

}  // namespace
