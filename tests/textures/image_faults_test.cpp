// Packed image faults: every rejected header and stream fault leaves the
// caller's pixels alone, zeroes the header and says what is wrong.
#include <gtest/gtest.h>

#include <functional>

#include "tests/textures/image_fixture.h"
#include "textures/image.h"

namespace {

// A sound 4 x 4 grey file with L = 1: low 200 / 0.5 = 400 (pixels of 100), nothing else.
PackedFixture soundGrey() {
    // One channel with three scales (L + 2): coefficient 0 gets 200 and the run, with length
    // symbol 0 and value 14, zeroes the other 15. The low 400 then halves at each of the two
    // synthesis steps, giving 100.
    PackedFixture f;
    f.width = 4;
    f.height = 4;
    f.levels = 1;
    f.tables[0] = {1, 1, 0.5};
    f.symbols[0] = {2, 1, 0, 0};  // low, then a run of 14 zeros + 1
    f.values[0] = {200, 14};
    return f;
}

// U and V reuse the grey scales and symbols but store 0 as their low value, so they add nothing
// and the decoded colour stays at the grey level.
PackedFixture soundColour() {
    PackedFixture f = soundGrey();
    f.bitsPerPixel = 24;
    for (int c = 1; c < 3; ++c) {
        f.tables[c] = f.tables[0];
        f.symbols[c] = f.symbols[0];
        f.values[c] = {0, 14};
    }
    return f;
}

// The bytes are built on demand from a sound fixture. The message need only appear somewhere in
// the error text.
struct FaultCase {
    const char* name;
    std::function<std::vector<uint8_t>()> file;
    const char* message;  // part of the expected error text
};

// Each entry changes one thing in soundGrey or soundColour, so its expected message names the only
// fault in the file.
const FaultCase faults[] = {
    {"empty", [] { return std::vector<uint8_t>{}; }, "missing or empty"},
    {"short header",
     [] {
         auto b = soundGrey().bytes();
         // 20 bytes end inside the fixed 36-byte header, whose last fields are the three value-bit
         // bytes at offsets 33 to 35.
         b.resize(20);
         return b;
     },
     "fewer than the 36-byte header"},
    {"depth 16",
     [] {
         auto f = soundGrey();
         f.bitsPerPixel = 16;
         return f.bytes();
     },
     "16 bits per pixel, expected 8 or 24"},
    {"17 levels",
     [] {
         auto f = soundGrey();
         f.levels = 17;
         return f.bytes();
     },
     "17 levels, at most 16"},
    {"zero width",
     [] {
         auto f = soundGrey();
         f.width = 0;
         return f.bytes();
     },
     "size 0x4 is empty"},
    {"zero height",
     [] {
         auto f = soundGrey();
         f.height = 0;
         return f.bytes();
     },
     "size 4x0 is empty"},
    {"size not divisible",
     [] {
         auto f = soundGrey();
         // With L = 1 each side must be a multiple of 4. The width 6 is not, while the height 4
         // is.
         f.width = 6;
         return f.bytes();
     },
     "size 6x4 is not divisible by 4, as 1 levels need"},
    {"value bits 0",
     [] {
         auto f = soundGrey();
         f.valueBits[0] = 0;
         return f.bytes();
     },
     "channel 0 stores 0-bit values, expected 1 to 8"},
    {"value bits 9 in channel 2",
     [] {
         auto f = soundColour();
         f.valueBits[2] = 9;
         return f.bytes();
     },
     "channel 2 stores 9-bit values, expected 1 to 8"},
    {"streams longer than the file",
     [] {
         // The sound file is 63 bytes: 36 of header, 3 scales of 8 bytes, one byte for the four
         // 2-bit symbols and two for the two 8-bit values. Dropping the last byte leaves 62.
         auto b = soundGrey().bytes();
         b.pop_back();
         return b;
     },
     "need 63 bytes but the file has 62"},
    {"huge value count",
     [] {
         auto f = soundGrey();
         // 0xffffffff values of 8 bits need about 4 GiB of stream, so only the fixed part of the
         // message is checked.
         f.valueCount[0] = 0xffffffff;
         return f.bytes();
     },
     "but the file has"},
    {"symbols cannot fill the array",
     [] {
         auto f = soundGrey();
         // The same four symbols that cover 16 coefficients are asked to cover 16,777,216.
         f.width = 4096;
         f.height = 4096;
         return f.bytes();
     },
     "channel 0: 4 symbols cannot fill 4096x4096 coefficients"},
    {"symbols end early",
     [] {
         auto f = soundGrey();
         // Low 200, then two single zeros, cover coefficients 0 to 2, so the stream stops at
         // coefficient 3 of 16.
         f.symbols[0] = {2, 0, 0};
         f.values[0] = {200};
         return f.bytes();
     },
     "channel 0: the 3 symbols end at coefficient 3 of 16"},
    {"run without length symbol",
     [] {
         auto f = soundGrey();
         // Symbol 1 starts a run but is the last symbol, so the length symbol a run needs is
         // missing.
         f.symbols[0] = {2, 1};
         return f.bytes();
     },
     "channel 0: zero run at symbol 1 has no length symbol"},
    {"run without value",
     [] {
         auto f = soundGrey();
         // The run at symbol 1 needs the second value for its length, but only the low value 200
         // is stored.
         f.values[0] = {200};
         return f.bytes();
     },
     "channel 0: symbol 1 needs value 1 but only 1 are stored"},
    {"value count short in channel 1",
     [] {
         auto f = soundColour();
         // Channel 0 stays sound, so the fault lies in channel 1, whose first symbol, a negative
         // value, finds no values at all.
         f.symbols[1] = {3, 1, 0, 0};
         f.values[1] = {};
         return f.bytes();
     },
     "channel 1: symbol 0 needs value 0 but only 0 are stored"},
    {"run passes the end",
     [] {
         auto f = soundGrey();
         // A run of 15 + 1 = 16 zeros from coefficient 1 would reach coefficient 16, one past the
         // last.
         f.values[0] = {200, 15};
         return f.bytes();
     },
     "channel 0: zero run of 16 at coefficient 1 passes the end of the 16 coefficients"},
};

TEST(ImageFaults, EachFaultIsRejectedAndLeavesThePixels) {
    for (const FaultCase& c : faults) {
        // Five 0xAB bytes and width 99 are sentinels. After a failure the pixels must be unchanged
        // and the header zeroed.
        std::vector<uint8_t> pixels(5, 0xAB);
        ImageHeader h;
        h.width = 99;
        std::string error;
        // Allocation is allowed, so the rejection comes from the file, not from the five-byte
        // buffer.
        EXPECT_FALSE(imageDecode(c.file(), h, pixels, true, error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(pixels, std::vector<uint8_t>(5, 0xAB)) << c.name;
        EXPECT_EQ(h.width, 0) << c.name;
        EXPECT_EQ(h.bitsPerPixel, 0) << c.name;
    }
}

TEST(ImageFaults, SoundFixturesDecode) {
    // The faults above are single changes to these.
    for (auto f : {soundGrey(), soundColour()}) {
        std::vector<uint8_t> pixels;
        ImageHeader h;
        std::string error;
        ASSERT_TRUE(imageDecode(f.bytes(), h, pixels, true, error)) << error;
        EXPECT_EQ(pixels[0], 100);
        // For colour the last byte is the fourth, padding byte of the last pixel, which stays 0.
        // For grey it is the last pixel, 100.
        EXPECT_EQ(pixels[imagePixelBytes(h) - 1], f.bitsPerPixel == 8 ? 100 : 0);
    }
}

TEST(ImageFaults, GreyFileIgnoresTheOtherChannelsFields) {
    auto f = soundGrey();
    // An 8-bit file must not be rejected for zero or oversized value bits, or impossible counts,
    // in channels 1 and 2.
    f.valueBits[1] = 0;
    f.valueBits[2] = 200;
    f.symbolCount[1] = 0xffffffff;
    f.valueCount[2] = 0xffffffff;
    std::vector<uint8_t> pixels;
    ImageHeader h;
    std::string error;
    EXPECT_TRUE(imageDecode(f.bytes(), h, pixels, true, error)) << error;
}

TEST(ImageFaults, TooSmallBufferWithoutAllocate) {
    // A 4 x 4 grey picture needs 16 bytes. With allocation off, 15 is refused and the buffer left
    // as it was.
    std::vector<uint8_t> pixels(15, 1);
    ImageHeader h;
    std::string error;
    EXPECT_FALSE(imageDecode(soundGrey().bytes(), h, pixels, false, error));
    EXPECT_NE(error.find("the pixel buffer holds 15 bytes, the picture needs 16"),
              std::string::npos)
        << error;
    EXPECT_EQ(pixels, std::vector<uint8_t>(15, 1));
}

TEST(ImageFaults, NaNScaleGivesBlackNotUndefined) {
    // A denormal scale makes 1 / scale infinite and 0 x infinity NaN.
    auto f = soundGrey();
    // 4.9e-324 is the smallest denormal double, so both detail scales give NaN details, and the
    // synthesis sums carry that NaN into every pixel. The last scale of 1 keeps the low at 200.
    f.tables[0] = {4.9e-324, 4.9e-324, 1};
    std::vector<uint8_t> pixels;
    ImageHeader h;
    std::string error;
    ASSERT_TRUE(imageDecode(f.bytes(), h, pixels, true, error)) << error;
    EXPECT_EQ(pixels, std::vector<uint8_t>(16, 0));
}

}  // namespace
