// Deflated members read identically from any offset, with and without restart points,
// including points that carry buffered bits and window segments.
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "resource_test_util.h"
#include "resources/package_writer.h"

using namespace restest;

namespace {

uint32_t nextRandom(uint32_t& x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// Reads of random ranges (and of ranges around every restart point) equal the data.
void expectReadsMatch(const std::string& name, const std::vector<uint8_t>& data,
                      const std::vector<RestartPoint>& points, uint32_t seed) {
    std::vector<std::pair<size_t, size_t>> ranges = {{0, data.size()}, {data.size() - 1, 1}, {0, 1}};
    for (const auto& p : points)
        for (long d : {-1L, 0L, 1L, 300L}) {
            long at = long(p.outputOffset) + d;
            if (at >= 0 && size_t(at) < data.size()) ranges.push_back({size_t(at), std::min<size_t>(777, data.size() - size_t(at))});
        }
    uint32_t x = seed;
    for (int i = 0; i < 40; ++i) {
        size_t at = nextRandom(x) % data.size();
        ranges.push_back({at, std::min<size_t>(1 + nextRandom(x) % 9000, data.size() - at)});
    }
    for (auto [at, count] : ranges) {
        PackageStatus status = PackageStatus(-1);
        std::vector<uint8_t> got = readRange(name, int64_t(at), int64_t(count), &status);
        ASSERT_EQ(status, PackageStatus::Ok) << name << " at " << at;
        ASSERT_TRUE(got.size() == count && std::equal(got.begin(), got.end(), data.begin() + long(at)))
            << name << " differs at " << at << " count " << count;
    }
}

std::vector<uint8_t> writePackage(const std::string& path, const std::string& name, const std::vector<uint8_t>& compressed,
                                  const std::vector<uint8_t>& data, std::vector<RestartPoint> points) {
    PackageWriter w;
    EXPECT_TRUE(beginPackage(w, path));
    EXPECT_TRUE(addEncodedPackageMember(w, name, 8, compressed, uint32_t(data.size()),
                                        uint32_t(crc32(0, data.data(), uInt(data.size()))), std::move(points)));
    EXPECT_TRUE(finishPackage(w)) << w.error;
    return readFile(path);
}

// Turns the compressed bytes before `end` into garbage: only a reader that resumes at
// a restart point can still decode what follows.
void spoilBefore(const std::string& path, uint32_t dataOffset, uint32_t end) {
    std::vector<uint8_t> bytes = readFile(path);
    for (uint32_t i = 0; i < end; ++i) bytes[dataOffset + i] = uint8_t(0xFF ^ (i * 37));
    writeFile(path, bytes);
}

}  // namespace

class RestartPoints : public ScratchDir {};

// Every member written with full-flush restart points reads the same from any offset
// with the index and without it.
TEST_F(RestartPoints, FullFlushPointsReadLikeTheStart) {
    struct Case {
        size_t size;
        uint32_t every;
    } cases[] = {{200000, 4096}, {300000, 65536}, {300000, 1000}, {65536 * 2, 65536}};
    uint32_t seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.every);
        std::vector<uint8_t> data = sampleData(c.size, seed++);
        std::vector<uint8_t> compressed;
        std::vector<RestartPoint> points;
        ASSERT_TRUE(deflateWithRestartPoints(data.data(), data.size(), c.every, compressed, points));
        ASSERT_FALSE(points.empty());
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].bitCount, 0);
            EXPECT_TRUE(points[i].windowData.empty());
            EXPECT_NE(points[i].inputOffset & 0xFF, 0xFFu);
            EXPECT_GE(points[i].outputOffset, (i + 1) * c.every);
        }
        // A spread of at most 60 points keeps the index inside the comment.
        size_t stride = (points.size() + 59) / 60;
        std::vector<RestartPoint> kept;
        for (size_t i = 0; i < points.size(); i += stride) kept.push_back(points[i]);
        points.swap(kept);
        writePackage("with.dat", "scr/m.bin", compressed, data, points);
        writePackage("without.dat", "scr/m.bin", compressed, data, {});
        ASSERT_NE(OpenPackage("with.dat"), nullptr);
        ASSERT_EQ(packageList()[0]->entries[0].restartPoints.size(), points.size());
        expectReadsMatch("SCR\\M.BIN", data, points, seed);
        closePackages();
        ASSERT_NE(OpenPackage("without.dat"), nullptr);
        ASSERT_TRUE(packageList()[0]->entries[0].restartPoints.empty());
        expectReadsMatch("SCR\\M.BIN", data, points, seed);
        closePackages();
        // With the data before the first point spoiled, ranges after it still read.
        spoilBefore("with.dat", 30 + 9, points[0].inputOffset);
        ASSERT_NE(OpenPackage("with.dat"), nullptr);
        uint32_t x = seed;
        for (int i = 0; i < 20; ++i) {
            size_t at = points[0].outputOffset + nextRandom(x) % (data.size() - points[0].outputOffset);
            size_t count = std::min<size_t>(4096, data.size() - at);
            PackageStatus status = PackageStatus(-1);
            std::vector<uint8_t> got = readRange("scr/m.bin", int64_t(at), int64_t(count), &status);
            ASSERT_EQ(status, PackageStatus::Ok) << at;
            ASSERT_TRUE(got.size() == count && std::equal(got.begin(), got.end(), data.begin() + long(at))) << at;
        }
        closePackages();
    }
}

// Points taken at ordinary block boundaries (found with Z_BLOCK) carry the bits left
// in the last input byte and the window bytes that decoding from there reads.
TEST_F(RestartPoints, PointsWithBufferedBitsAndWindowSegments) {
    // Local repeats only, compressed with a 512-byte window in small blocks, so the
    // window each point needs is short enough for the comment.
    std::vector<uint8_t> data;
    uint32_t x = 99;
    while (data.size() < 120000) {
        uint8_t chunk[12];
        size_t len = 3 + nextRandom(x) % 9;
        for (size_t i = 0; i < len; ++i) chunk[i] = uint8_t('A' + nextRandom(x) % 26);
        int repeats = 1 + int(nextRandom(x) % 3);
        for (int r = 0; r < repeats; ++r) data.insert(data.end(), chunk, chunk + len);
    }
    std::vector<uint8_t> compressed(data.size() + 1024);
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -9, 1, Z_DEFAULT_STRATEGY), Z_OK);
    z.next_in = data.data();
    z.avail_in = uInt(data.size());
    z.next_out = compressed.data();
    z.avail_out = uInt(compressed.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    compressed.resize(z.total_out);
    deflateEnd(&z);

    // Walk the block boundaries.
    struct Boundary {
        uint32_t in, out, bits;
    };
    std::vector<Boundary> boundaries;
    ASSERT_EQ(inflateInit2(&z, -15), Z_OK);
    std::vector<uint8_t> out(data.size());
    z.next_in = compressed.data();
    z.avail_in = uInt(compressed.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    for (;;) {
        int ret = inflate(&z, Z_BLOCK);
        ASSERT_TRUE(ret == Z_OK || ret == Z_STREAM_END);
        if (ret == Z_STREAM_END) break;
        if ((z.data_type & 128) && !(z.data_type & 64) && z.total_out > 0)
            boundaries.push_back({uint32_t(z.total_in), uint32_t(z.total_out), uint32_t(z.data_type & 7)});
    }
    inflateEnd(&z);
    ASSERT_EQ(out, data);
    ASSERT_GT(boundaries.size(), 20u);

    // The shortest history that decoding from a boundary to the end needs.
    auto decodesWith = [&](const Boundary& b, uint32_t history) {
        z_stream s{};
        inflateInit2(&s, -15);
        if (b.bits) inflatePrime(&s, int(b.bits), compressed[b.in - 1] >> (8 - b.bits));
        if (history) inflateSetDictionary(&s, data.data() + b.out - history, history);
        std::vector<uint8_t> o(data.size() - b.out);
        s.next_in = compressed.data() + b.in;
        s.avail_in = uInt(compressed.size() - b.in);
        s.next_out = o.data();
        s.avail_out = uInt(o.size());
        int ret = inflate(&s, Z_FINISH);
        inflateEnd(&s);
        return ret == Z_STREAM_END && std::equal(o.begin(), o.end(), data.begin() + b.out);
    };
    std::vector<RestartPoint> points;
    size_t commentBytes = 3 + 2 + 2;
    bool someBits = false, someSplit = false, someWrap = false;
    for (const Boundary& b : boundaries) {
        // A record cannot start with the byte that ends a member's records.
        if ((b.in & 0xFF) == 0xFF) continue;
        uint32_t lo = 0, hi = std::min<uint32_t>(b.out, 600);
        if (!decodesWith(b, hi)) continue;
        while (lo < hi) {
            uint32_t mid = (lo + hi) / 2;
            if (decodesWith(b, mid)) hi = mid; else lo = mid + 1;
        }
        uint32_t history = hi;
        if (history > 40) continue;
        RestartPoint p;
        p.inputOffset = b.in;
        p.outputOffset = b.out;
        p.bitCount = uint8_t(b.bits);
        p.bitBuffer = uint16_t(b.bits ? compressed[b.in - 1] >> (8 - b.bits) : 0);
        // The writer's window position is its own business; some points put it just
        // past the window's end, so the history runs across the end of the circular
        // window in one segment. The others use segments of at most 8 bytes.
        bool acrossEnd = points.size() % 3 == 0 && history >= 2;
        p.windowPosition = uint16_t(acrossEnd ? history / 2 : (b.out + 20) & 32767);
        uint32_t piece = acrossEnd ? history : 8;
        for (uint32_t done = 0; done < history;) {
            uint32_t at = (uint32_t(p.windowPosition) - history + done) & 32767;
            uint32_t n = std::min(history - done, piece);
            for (uint32_t v : {at, n}) {
                p.windowData.push_back(uint8_t(v));
                p.windowData.push_back(uint8_t(v >> 8));
            }
            p.windowData.insert(p.windowData.end(), data.begin() + (b.out - history + done),
                                data.begin() + (b.out - history + done + n));
            done += n;
        }
        someWrap |= acrossEnd;
        if (commentBytes + 16 + p.windowData.size() > MaxPackageComment - 1) break;
        commentBytes += 16 + p.windowData.size();
        someBits |= b.bits > 0 && history > 0;
        someSplit |= history > 8;
        points.push_back(std::move(p));
    }
    ASSERT_GE(points.size(), 8u);
    EXPECT_TRUE(someBits);
    EXPECT_TRUE(someSplit);
    EXPECT_TRUE(someWrap);
    writePackage("blocks.dat", "blocks.bin", compressed, data, points);
    DataPackage* package = OpenPackage("blocks.dat");
    ASSERT_NE(package, nullptr);
    ASSERT_EQ(packageStatus(), PackageStatus::Ok);
    ASSERT_EQ(package->entries[0].restartPoints.size(), points.size());
    expectReadsMatch("blocks.bin", data, points, 5);
    closePackages();

    // Spoil everything before the third point (its primed byte included): ranges from
    // there on must come from that point's bits and window alone.
    const RestartPoint& third = points[2];
    spoilBefore("blocks.dat", 30 + 10, third.inputOffset);
    ASSERT_NE(OpenPackage("blocks.dat"), nullptr);
    for (size_t at : {size_t(third.outputOffset), size_t(third.outputOffset) + 1, size_t(third.outputOffset) + 5000}) {
        PackageStatus status = PackageStatus(-1);
        std::vector<uint8_t> got = readRange("blocks.bin", int64_t(at), 3000, &status);
        EXPECT_EQ(status, PackageStatus::Ok) << at;
        EXPECT_TRUE(got.size() == 3000 && std::equal(got.begin(), got.end(), data.begin() + long(at))) << at;
    }
    // Before it, decoding starts from the spoiled start and fails cleanly.
    PackageStatus status = PackageStatus(-1);
    readRange("blocks.bin", 0, 100, &status);
    EXPECT_EQ(status, PackageStatus::BadData);
}

// A read stops as soon as its range is delivered: the damaged tail of a member does
// not disturb reads before it.
TEST_F(RestartPoints, ReadStopsAtTheEndOfItsRange) {
    std::vector<uint8_t> data = sampleData(100000, 21);
    std::vector<uint8_t> compressed;
    std::vector<RestartPoint> points;
    ASSERT_TRUE(deflateWithRestartPoints(data.data(), data.size(), 0, compressed, points));
    std::vector<uint8_t> cut(compressed.begin(), compressed.begin() + long(compressed.size() / 2));
    writePackage("cut.dat", "cut.bin", cut, data, {});
    ASSERT_NE(OpenPackage("cut.dat"), nullptr);
    PackageStatus status = PackageStatus(-1);
    std::vector<uint8_t> head = readRange("cut.bin", 100, 1000, &status);
    EXPECT_EQ(status, PackageStatus::Ok);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), data.begin() + 100));
    EXPECT_EQ(head.size(), 1000u);
    std::vector<uint8_t> tail = readRange("cut.bin", 0, int64_t(data.size()), &status);
    EXPECT_EQ(status, PackageStatus::DataEnded);
    EXPECT_GT(tail.size(), 1000u);
    EXPECT_LT(tail.size(), data.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), data.begin()));
}
