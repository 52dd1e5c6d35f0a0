// Packed image encoder: the analysis that synthesis inverts, pictures that come
// back close to their sources, and the options the format cannot carry.
#include <gtest/gtest.h>

#include <random>

#include "tests/textures/image_fixture.h"
#include "tests/textures/image_reference.h"
#include "textures/image.h"
#include "textures/image_encode.h"

namespace {

// Decoded pixels in the encoder's input layout (grey, or R, G, B).
std::vector<uint8_t> roundTrip(const std::vector<uint8_t>& source, int w, int h, int channels,
                               const ImageEncodeOptions& options, size_t* fileSize = nullptr,
                               std::vector<uint8_t>* fileOut = nullptr) {
    // Encodes, decodes with the real decoder and returns the pixels in the encoder's input layout;
    // file size and file go out through optional pointers. Colour output is four bytes per pixel
    // in B, G, R, 0 order, so each group is reordered to R, G, B and the fourth byte is dropped.
    std::vector<uint8_t> file, pixels;
    std::string error;
    EXPECT_TRUE(imageEncode(source, w, h, channels, options, file, error)) << error;
    ImageHeader header;
    EXPECT_TRUE(imageDecode(file, header, pixels, true, error)) << error;
    if (fileSize) *fileSize = file.size();
    if (fileOut) *fileOut = file;
    EXPECT_EQ(header.width, w);
    EXPECT_EQ(header.height, h);
    if (header.bitsPerPixel == 8) return pixels;
    std::vector<uint8_t> rgb;
    // The i + 3 bound uses only whole four-byte groups.
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        rgb.insert(rgb.end(), {pixels[i + 2], pixels[i + 1], pixels[i]});
    return rgb;
}

// Analysis followed by synthesis on a 32 by 16 region of an array 40 wide must return the input
// within 1e-9 for 0, 1 and 3 levels.
TEST(ImageEncode, SynthesisInvertsAnalysisWhereDetailsAreNonZero) {
    // Random values make every detail non-zero, so no smoothing applies.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> value(-100, 300);
    for (int levels : {0, 1, 3}) {
        const int W = 40, w = 32, h = 16;
        std::vector<double> a(size_t(W) * h);
        for (double& v : a) v = value(rng);
        auto original = a;
        haarAnalysis(a, W, w, h, levels);
        haarSynthesis(a, W, w, h, levels);
        // The check covers the whole array, so columns 32 to 39 outside the region must also come
        // back untouched.
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_NEAR(a[i], original[i], 1e-9) << "levels " << levels << " index " << i;
    }
}

TEST(ImageEncode, HighestQualityComesBackAbove40Decibels) {
    struct Case {
        int w, h, channels, levels;
    };
    const Case cases[] = {{256, 192, 3, -1}, {256, 192, 1, -1}, {128, 128, 3, 0},
                          {128, 128, 3, 6},  {96, 64, 1, 4},    {512, 256, 3, 2}};
    for (const Case& c : cases) {
        // The seed is width plus levels, so the two 256 by 192 cases, with levels -1, both use
        // seed 255.
        auto source = naturalPicture(c.w, c.h, c.channels, uint32_t(c.w + c.levels));
        ImageEncodeOptions options;
        options.quality = 100;
        options.levels = c.levels;
        auto decoded = roundTrip(source, c.w, c.h, c.channels, options);
        ASSERT_EQ(decoded.size(), source.size());
        EXPECT_GE(psnr(source, decoded), 40.0)
            << c.w << "x" << c.h << " channels " << c.channels << " levels " << c.levels;
    }
}

// Quality 40 at each value width must give a smaller file and a lower PSNR than quality 100, but
// still stay above a floor of 22 dB, or 12 dB with 1-bit values.
TEST(ImageEncode, LowerQualityAndNarrowValuesStillDecodeSmaller) {
    const int w = 256, h = 128;
    auto source = naturalPicture(w, h, 3);
    ImageEncodeOptions best;
    best.quality = 100;
    size_t bestSize = 0, smallSize = 0;
    double bestPsnr = psnr(source, roundTrip(source, w, h, 3, best, &bestSize));
    for (int bits : {8, 5, 3, 1}) {
        ImageEncodeOptions options;
        options.quality = 40;
        options.valueBits = bits;
        std::vector<uint8_t> file;
        double p = psnr(source, roundTrip(source, w, h, 3, options, &smallSize, &file));
        EXPECT_LT(smallSize, bestSize) << "value bits " << bits;
        EXPECT_LT(p, bestPsnr) << "value bits " << bits;
        // Still a recognisable picture, and exactly what the literal decoder makes.
        EXPECT_GT(p, bits == 1 ? 12.0 : 22.0) << "value bits " << bits;
        std::vector<uint8_t> pixels;
        ImageHeader header;
        std::string error;
        ASSERT_TRUE(imageDecode(file, header, pixels, true, error));
        // Each narrow file is also decoded by the literal reference decoder and must match the
        // fast decoder byte for byte.
        EXPECT_EQ(pixels, reference::decode(file)) << "value bits " << bits;
    }
}

// With grey set, three-channel input is stored as one 8-bit channel and compared with luma from
// weights 0.3, 0.59 and 0.11, rounded to nearest; pure red 255 gives 76.5, which rounds to 77.
TEST(ImageEncode, GreyOptionStoresOneChannel) {
    const int w = 64, h = 32;
    auto source = naturalPicture(w, h, 3);
    ImageEncodeOptions options;
    options.grey = true;
    options.quality = 100;
    std::vector<uint8_t> file;
    auto decoded = roundTrip(source, w, h, 3, options, nullptr, &file);
    ImageHeader header;
    ASSERT_TRUE(imageParseHeader(file, header));
    EXPECT_EQ(header.bitsPerPixel, 8);
    ASSERT_EQ(decoded.size(), size_t(w * h));
    std::vector<uint8_t> luma(size_t(w * h));
    for (size_t i = 0; i < luma.size(); ++i)
        luma[i] = uint8_t(
            std::lround(0.3 * source[3 * i] + 0.59 * source[3 * i + 1] + 0.11 * source[3 * i + 2]));
    EXPECT_GE(psnr(luma, decoded), 40.0);
}

// A flat 16 by 16 picture leaves every detail zero, so each channel must come back within 1 of its
// source, and only the colour conversion can move it.
TEST(ImageEncode, FlatColoursComeBackExactly) {
    // Saturated corners of the colour cube test the Y, U, V choice itself.
    const uint8_t colours[][3] = {{255, 0, 0}, {0, 255, 0},   {0, 0, 255},   {255, 255, 255},
                                  {0, 0, 0},   {255, 255, 0}, {12, 200, 90}, {128, 128, 128}};
    for (const auto& c : colours) {
        std::vector<uint8_t> source;
        for (int i = 0; i < 16 * 16; ++i) source.insert(source.end(), {c[0], c[1], c[2]});
        ImageEncodeOptions options;
        options.quality = 100;
        auto decoded = roundTrip(source, 16, 16, 3, options);
        for (size_t i = 0; i < decoded.size(); ++i)
            ASSERT_NEAR(decoded[i], source[i], 1)
                << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
    }
}

// Each case must fail, and its error must contain the given text. 24 wide with 3 levels needs
// divisibility by 2^4 = 16, and 24 / 16 = 1.5.
TEST(ImageEncode, RejectsWhatTheFormatCannotCarry) {
    struct Case {
        int w, h, channels;
        ImageEncodeOptions options;
        const char* message;
    };
    ImageEncodeOptions l3;
    l3.levels = 3;
    ImageEncodeOptions l17;
    l17.levels = 17;
    ImageEncodeOptions q0;
    q0.quality = 0;
    ImageEncodeOptions b9;
    b9.valueBits = 9;
    const Case cases[] = {
        {15, 16, 1, {}, "size 15x16 is odd"},
        {24, 16, 1, l3, "not divisible by 2^4, as 3 levels need"},
        {64, 64, 1, l17, "not divisible by 2^18"},
        {16, 16, 1, q0, "quality must be 1 to 100"},
        {16, 16, 1, b9, "value bits must be 1 to 8"},
        {16, 16, 4, {}, "1 or 3 channels"},
        {70000, 2, 1, {}, "outside 1..65535"},
    };
    for (const Case& c : cases) {
        // The source buffer always matches w x h x channels, so only the option or size under test
        // is at fault.
        std::vector<uint8_t> source(size_t(c.w) * c.h * c.channels, 100), file;
        std::string error;
        EXPECT_FALSE(imageEncode(source, c.w, c.h, c.channels, c.options, file, error))
            << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// When levels are left out, the encoder picks the most the size allows; 6 by 10 gets 0 because 6
// is divisible by 2 but not by 4.
TEST(ImageEncode, DefaultLevelsFollowTheSize) {
    // 48 = 16 x 3 allows L = 3 (2^4 divides 48); 640 x 480 allows the cap of 4.
    struct Case {
        int w, h, levels;
    };
    for (const Case& c : {Case{48, 48, 3}, Case{640, 480, 4}, Case{6, 10, 0}}) {
        std::vector<uint8_t> source(size_t(c.w) * c.h, 50), file;
        std::string error;
        ASSERT_TRUE(imageEncode(source, c.w, c.h, 1, {}, file, error)) << error;
        ImageHeader header;
        ASSERT_TRUE(imageParseHeader(file, header));
        EXPECT_EQ(header.levels, c.levels) << c.w << "x" << c.h;
        // An empty string from imageCheckHeader means the header is accepted.
        EXPECT_EQ(imageCheckHeader(header), "");
    }
}

}  // namespace
