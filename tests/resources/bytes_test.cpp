// The little-endian reader and writer: reads that end at the end of the data or
// cross it, chunks checked against their parent, and writer-to-reader round trips.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "resources/bytes.h"

namespace {

// -2 as int32, then 1.5 as a double.
const std::vector<uint8_t> Sample = {0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F};

// Builds a reader over the vector's data and size, then moves its cursor to pos before any read.
ByteReader over(const std::vector<uint8_t>& bytes, size_t pos = 0) {
    ByteReader r{bytes.data(), bytes.size()};
    r.pos = pos;
    return r;
}

}  // namespace

TEST(ByteReader, ReadsThatEndAtTheEndOrCrossIt) {
    struct Case {
        const char* what;
        size_t at;  // the read ends exactly at the end of Sample from here
        std::function<double(ByteReader&)> read;
        double value;
    };
    // Sample is 12 bytes, so each at is 12 minus the width of the read: 11 for u8, 10 for u16, 8
    // for the 4-byte reads and 4 for f64.
    const Case cases[] = {
        {"u8", 11, [](ByteReader& r) { return double(r.u8()); }, 0x3F},
        {"u16", 10, [](ByteReader& r) { return double(r.u16()); }, 0x3FF8},
        {"u32", 8, [](ByteReader& r) { return double(r.u32()); }, 0x3FF80000},
        {"i32", 8, [](ByteReader& r) { return double(r.i32()); }, 0x3FF80000},
        {"f32", 8, [](ByteReader& r) { return double(r.f32()); }, 1.9375},
        {"f64", 4, [](ByteReader& r) { return r.f64(); }, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An exact-size copy, so a read past the end would leave the block.
        std::vector<uint8_t> block = Sample;
        ByteReader fits = over(block, c.at);
        EXPECT_EQ(c.read(fits), c.value);
        EXPECT_TRUE(fits.ok());
        EXPECT_EQ(fits.pos, block.size());
        EXPECT_EQ(fits.left(), 0u);

        // One byte later the read crosses the end: zero, everything consumed, stopped there.
        ByteReader across = over(block, c.at + 1);
        EXPECT_EQ(c.read(across), 0.0);
        // stopOffset records where the failed read began, at + 1, while pos is moved to the end
        // rather than left there.
        EXPECT_EQ(across.stop, ReadStop::RanOut);
        EXPECT_EQ(across.stopOffset, c.at + 1);
        EXPECT_EQ(across.pos, block.size());
        // Reading on gives zeros and keeps the first stop.
        EXPECT_EQ(c.read(across), 0.0);
        EXPECT_EQ(across.stopOffset, c.at + 1);
    }
    // From the start, the same bytes read in sequence as the int32 and the double that the Sample
    // comment names, with no stop.
    ByteReader start = over(Sample);
    EXPECT_EQ(start.i32(), -2);
    EXPECT_EQ(start.f64(), 1.5);
    EXPECT_TRUE(start.ok());
}

TEST(ByteReader, BytesSkipAndZeroTerminatedText) {
    const std::vector<uint8_t> block = {'a', 'b', 0, 'c', 'd'};
    ByteReader r = over(block);
    // The terminating zero is consumed, so the next byte seen is 'c'.
    EXPECT_EQ(r.zeroTerminated(), "ab");
    EXPECT_EQ(r.peek(), 'c');
    uint8_t two[2] = {9, 9};
    // bytes copies into the caller's buffer and returns whether all of it fitted; here it takes
    // 'c' and 'd' and ends exactly at the end.
    EXPECT_TRUE(r.bytes(two, 2));
    EXPECT_EQ(two[1], 'd');
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.peek(), 0);
    EXPECT_TRUE(r.ok()) << "peeking at the end does not stop the reader";

    ByteReader cut = over(block, 3);
    uint8_t three[3] = {9, 9, 9};
    // At 3 only two bytes remain, so the three-byte copy fails and the whole buffer is filled with
    // zeros.
    EXPECT_FALSE(cut.bytes(three, 3));
    EXPECT_EQ(three[0], 0) << "a short copy gives zeros, not the bytes that were there";
    EXPECT_EQ(three[2], 0);
    EXPECT_EQ(cut.stop, ReadStop::RanOut);

    // From 1, skipping 4 ends at 5, the size; one more byte fails, and stopOffset is 5, where that
    // skip began.
    ByteReader skip = over(block, 1);
    EXPECT_TRUE(skip.skip(4));
    EXPECT_FALSE(skip.skip(1));
    EXPECT_EQ(skip.stopOffset, 5u);

    // Text that runs out before a zero still returns what was collected, and stopOffset 3 is where
    // the text began.
    ByteReader text = over(block, 3);
    EXPECT_EQ(text.zeroTerminated(), "cd");
    EXPECT_EQ(text.stop, ReadStop::RanOut) << "text without its zero byte ran out";
    EXPECT_EQ(text.stopOffset, 3u);

    // A reader with no data and zero size runs out on its first read and yields zero.
    ByteReader empty{nullptr, 0};
    EXPECT_EQ(empty.u32(), 0u);
    EXPECT_EQ(empty.stop, ReadStop::RanOut);
}

TEST(ByteReader, ChunksAreCheckedAgainstWhatTheParentHasLeft) {
    const std::vector<uint8_t> block = {1, 2, 3, 4, 5, 6, 7, 8};
    ByteReader parent = over(block, 1);
    // The chunk takes indices 1 to 4, the values 2 to 5, and advances the parent to 5.
    ByteReader inner = parent.chunk(4);  // bytes 1 .. 4
    EXPECT_TRUE(parent.ok());
    EXPECT_EQ(parent.pos, 5u);
    EXPECT_EQ(inner.size, 4u);
    EXPECT_EQ(inner.u8(), 2);

    // A chunk of the chunk may not reach the parent's bytes after it.
    ByteReader nested = inner.chunk(4);
    // inner is at 1 with 3 bytes left, so chunk(4) stops inner at 1 and clips nested to 3 bytes.
    // nested then reads 3 and 4 as 0x0403 and runs out on its last byte.
    EXPECT_EQ(inner.stop, ReadStop::ChunkPastEnd);
    EXPECT_EQ(inner.stopOffset, 1u);
    EXPECT_EQ(nested.size, 3u) << "the chunk covers what was there";
    EXPECT_EQ(nested.u16(), 0x0403);
    EXPECT_EQ(nested.u16(), 0) << "and ends where its parent ended";
    EXPECT_EQ(nested.stop, ReadStop::RanOut);
    EXPECT_TRUE(parent.ok()) << "a child's stop is its own";
    EXPECT_EQ(parent.u8(), 6);

    // parent is at 6 with 2 bytes left, so chunk(3) stops it at 6, gives a 2-byte chunk and
    // consumes the rest.
    ByteReader past = parent.chunk(3);
    EXPECT_EQ(parent.stop, ReadStop::ChunkPastEnd);
    EXPECT_EQ(parent.stopOffset, 6u);
    EXPECT_EQ(parent.left(), 0u);
    EXPECT_EQ(past.size, 2u);
    EXPECT_EQ(parent.chunk(1).size, 0u) << "a stopped reader gives empty chunks";
    EXPECT_EQ(parent.stop, ReadStop::ChunkPastEnd) << "the first stop is kept";
}

TEST(ByteWriter, WritesLittleEndianThatTheReaderReadsBack) {
    std::vector<uint8_t> out;
    ByteWriter w{out};
    w.u8(0xAB);
    w.u16(0x1234);
    w.u32(0xDEADBEEF);
    w.i32(-2);
    w.f32(-0.5f);
    w.f64(1.5);
    w.bytes("xy", 2);
    // Each value is written lowest byte first, in call order: 1 + 2 + 4 + 4 + 4 + 8 + 2 = 25
    // bytes.
    const std::vector<uint8_t> expected = {0xAB, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE, 0xFE, 0xFF, 0xFF,
                                           0xFF, 0x00, 0x00, 0x00, 0xBF, 0x00, 0x00, 0x00, 0x00, 0x00,
                                           0x00, 0xF8, 0x3F, 'x',  'y'};
    EXPECT_EQ(out, expected);

    // Reading back with the same widths in the same order restores every value and uses all 25
    // bytes.
    ByteReader r = over(out);
    EXPECT_EQ(r.u8(), 0xAB);
    EXPECT_EQ(r.u16(), 0x1234);
    EXPECT_EQ(r.u32(), 0xDEADBEEFu);
    EXPECT_EQ(r.i32(), -2);
    EXPECT_EQ(r.f32(), -0.5f);
    EXPECT_EQ(r.f64(), 1.5);
    char two[2];
    EXPECT_TRUE(r.bytes(two, 2));
    EXPECT_EQ(std::string(two, 2), "xy");
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.left(), 0u);

    // Values whose bits matter exactly: the sign of zero and a NaN payload.
    std::vector<uint8_t> special;
    ByteWriter s{special};
    s.f64(-0.0);
    s.f64(std::nan("7"));
    ByteReader back = over(special);
    // -0.0 equals 0.0 under ==, so signbit checks that the sign survived the round trip.
    EXPECT_TRUE(std::signbit(back.f64()));
    double nan = back.f64();
    EXPECT_TRUE(std::isnan(nan));
    // A NaN never compares equal, even to itself, so the raw bits are compared instead.
    EXPECT_EQ(std::bit_cast<uint64_t>(nan), std::bit_cast<uint64_t>(std::nan("7")));
}
