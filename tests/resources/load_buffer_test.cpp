// The load buffer: halves, nesting, files larger than a half, reads past the end and
// missing resources.
#include <cstring>

#include "resource_test_util.h"
#include "resources/package_writer.h"

using namespace restest;

class LoadBuffer : public ScratchDir {};

// An outer file in the lower half, a nested one in the upper half; closing releases
// the innermost first.
TEST_F(LoadBuffer, NestedFilesUseTheTwoHalves) {
    writeFile("scr/scriptqr.ini", "OUTER");
    writeFile("models/a.3ds", "INNER");
    MemFile outer, inner, again;
    LoadFile(outer, "scr\\scriptqr.ini");
    EXPECT_EQ(outer.pos, 0);
    EXPECT_EQ(outer.end, 5);
    LoadFile(inner, "MODELS\\A.3DS");
    EXPECT_EQ(inner.pos, LoadBufferHalf);
    EXPECT_EQ(inner.end, LoadBufferHalf + 5);
    EXPECT_EQ(std::memcmp(loadBufferData() + inner.pos, "INNER", 5), 0);
    CloseFile(inner);
    LoadFile(again, "models/a.3ds");
    EXPECT_EQ(again.pos, LoadBufferHalf);
    CloseFile(again);
    CloseFile(outer);
    LoadFile(again, "models/a.3ds");
    EXPECT_EQ(again.pos, 0);
    char buf[5];
    ReadBytes(again, buf, 5);
    EXPECT_EQ(std::memcmp(buf, "INNER", 5), 0);
    EXPECT_FALSE(again.ranOut);
    CloseFile(again);
}

// Files larger than their half load whole and never overwrite a file still open, at
// any nesting depth.
TEST_F(LoadBuffer, LargeFilesLoadWholeWithoutOverwriting) {
    std::vector<uint8_t> big = sampleData(LoadBufferSize + 12345, 1);
    std::vector<uint8_t> mid = sampleData(LoadBufferHalf + 777, 2);
    std::vector<uint8_t> small = sampleData(1000, 3);
    writeFile("big.bin", big);
    writeFile("mid.bin", mid);
    writeFile("small.bin", small);
    // Through a package too, so that the member path fills the buffer the same way.
    PackageWriter w;
    ASSERT_TRUE(beginPackage(w, "pkg.dat"));
    ASSERT_TRUE(addPackageMember(w, "packed/mid.bin", mid.data(), mid.size(), DefaultRestartEvery, false));
    ASSERT_TRUE(finishPackage(w));
    ASSERT_NE(OpenPackage("pkg.dat"), nullptr);
    auto contents = [](const MemFile& f) {
        return std::vector<uint8_t>(loadBufferData() + f.start, loadBufferData() + f.end);
    };
    struct Case {
        std::vector<const char*> names;
    } cases[] = {
        {{"mid.bin", "mid.bin"}},
        {{"big.bin", "small.bin"}},
        {{"small.bin", "big.bin", "packed\\mid.bin"}},
        {{"packed/mid.bin", "mid.bin", "small.bin", "big.bin"}},
    };
    for (const auto& c : cases) {
        std::vector<MemFile> files(c.names.size());
        for (size_t i = 0; i < c.names.size(); ++i) LoadFile(files[i], c.names[i]);
        for (size_t i = 0; i < c.names.size(); ++i) {
            std::string n = c.names[i];
            const std::vector<uint8_t>& expected = n.find("big") != std::string::npos ? big
                                                   : n.find("mid") != std::string::npos ? mid : small;
            EXPECT_EQ(contents(files[i]), expected) << c.names[i] << " at depth " << i;
            if (i == 1) {
                EXPECT_GE(files[i].start, LoadBufferHalf);
            }
            if (i > 0) {
                EXPECT_GE(files[i].start, files[i - 1].end);
            }
        }
        for (size_t i = c.names.size(); i-- > 0;) CloseFile(files[i]);
    }
    // Released at the end of loading; a later load gets a new buffer.
    releaseLoadBuffer();
    EXPECT_EQ(loadBufferData(), nullptr);
    MemFile f;
    LoadFile(f, "small.bin");
    EXPECT_EQ(contents(f), small);
    CloseFile(f);
}

// Reads never pass the end of the file: the missing bytes are zeros and the file
// remembers that it ran out.
TEST_F(LoadBuffer, ReadBytesStopsAtTheEnd) {
    MemFile outer, f;
    LoadBytes(outer, "OUTERFILE", 9);
    LoadBytes(f, "abcdef", 6);
    char buf[8];
    std::memset(buf, '#', sizeof buf);
    ReadBytes(f, buf, 4);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    EXPECT_FALSE(f.ranOut);
    ReadBytes(f, buf, 8);
    EXPECT_EQ(std::string(buf, 8), std::string("ef\0\0\0\0\0\0", 8));
    EXPECT_TRUE(f.ranOut);
    EXPECT_EQ(f.pos, f.end);
    EXPECT_EQ(MemFileRemaining(f), 0);

    // A position moved outside the file reads nothing, not the neighbour's bytes.
    MemFile g = f;
    g.ranOut = false;
    g.pos = f.start - 3;
    ReadBytes(g, buf, 2);
    EXPECT_EQ(std::string(buf, 2), std::string("\0\0", 2));
    EXPECT_TRUE(g.ranOut);
    EXPECT_EQ(g.pos, g.end);

    MemFileSeek(f, 2);
    EXPECT_EQ(MemFileTell(f), 2);
    ReadBytes(f, buf, 1);
    EXPECT_EQ(buf[0], 'c');
    f.ranOut = false;
    MemFileSeek(f, 7);
    EXPECT_TRUE(f.ranOut);
    EXPECT_EQ(f.pos, f.end);
    f.ranOut = false;
    ReadBytes(f, buf, -1);
    EXPECT_TRUE(f.ranOut);
    CloseFile(f);
    CloseFile(outer);
}

// A missing resource loads as an empty file and is reported once with its name.
TEST_F(LoadBuffer, MissingResourceIsEmptyAndReportedOnce) {
    MemFile f;
    ::testing::internal::CaptureStderr();
    LoadFile(f, "scr\\missing-one.tex");
    EXPECT_EQ(f.pos, f.end);
    CloseFile(f);
    LoadFile(f, "SCR/MISSING-ONE.TEX");
    CloseFile(f);
    EXPECT_TRUE(LoadFileBytes("scr\\missing-one.tex").empty());
    LoadFile(f, "scr\\missing-two.tex");
    CloseFile(f);
    std::string err = ::testing::internal::GetCapturedStderr();
    size_t first = err.find("missing-one.tex");
    ASSERT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find("missing-one", first + 1), std::string::npos) << err;
    EXPECT_NE(err.find("missing-two.tex"), std::string::npos) << err;
    std::string line;
    ReadLine(f, line);
    EXPECT_TRUE(line.empty());
}

// A damaged member loads as far as it decodes; the rest of its place is not stale data.
TEST_F(LoadBuffer, DamagedMemberLoadsWhatDecodes) {
    std::vector<uint8_t> data = sampleData(200000, 5);
    std::vector<uint8_t> compressed;
    std::vector<RestartPoint> points;
    ASSERT_TRUE(deflateWithRestartPoints(data.data(), data.size(), 0, compressed, points));
    compressed.resize(compressed.size() / 2);
    PackageWriter w;
    ASSERT_TRUE(beginPackage(w, "pkg.dat"));
    ASSERT_TRUE(addEncodedPackageMember(w, "cut.bin", 8, compressed, uint32_t(data.size()), 0, {}));
    ASSERT_TRUE(finishPackage(w));
    ASSERT_NE(OpenPackage("pkg.dat"), nullptr);
    MemFile f;
    std::vector<uint8_t> junk(data.size(), 'J');
    LoadBytes(f, junk.data(), junk.size());
    CloseFile(f);
    ::testing::internal::CaptureStderr();
    LoadFile(f, "cut.bin");
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cut.bin"), std::string::npos);
    EXPECT_GT(MemFileSize(f), 0);
    EXPECT_LT(MemFileSize(f), int32_t(data.size()));
    EXPECT_TRUE(std::equal(loadBufferData() + f.start, loadBufferData() + f.end, data.begin()));
    std::vector<uint8_t> bytes = LoadFileBytes("cut.bin");
    EXPECT_EQ(int32_t(bytes.size()), MemFileSize(f));
    CloseFile(f);
}

// A header that claims a huge size does not make the buffer huge: memory grows with
// the bytes that actually arrive.
TEST_F(LoadBuffer, LyingSizeDoesNotGrowTheBuffer) {
    std::vector<uint8_t> data = sampleData(3 << 20, 8);
    std::vector<uint8_t> compressed;
    std::vector<RestartPoint> points;
    ASSERT_TRUE(deflateWithRestartPoints(data.data(), data.size(), 0, compressed, points));
    PackageWriter w;
    ASSERT_TRUE(beginPackage(w, "pkg.dat"));
    ASSERT_TRUE(addEncodedPackageMember(w, "deflated.bin", 8, compressed, 2000000000u, 0, {}));
    std::vector<uint8_t> ten(10, 'x');
    ASSERT_TRUE(addEncodedPackageMember(w, "stored.bin", 0, ten, 10, 0, {}));
    ASSERT_TRUE(finishPackage(w));
    // The stored member claims a billion bytes of data that the archive does not have.
    std::vector<uint8_t> bytes = readFile("pkg.dat");
    size_t header = w.members[1].headerOffset;
    for (size_t at : {header + 18, header + 22})
        for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(1000000000u >> (8 * i));
    bytes.resize(header + 30 + 10 + 10);
    writeFile("pkg.dat", bytes);
    ASSERT_NE(OpenPackage("pkg.dat"), nullptr);
    ::testing::internal::CaptureStderr();
    MemFile f;
    LoadFile(f, "stored.bin");
    EXPECT_EQ(MemFileSize(f), 10);
    CloseFile(f);
    LoadFile(f, "deflated.bin");
    EXPECT_EQ(MemFileSize(f), int32_t(data.size()));
    EXPECT_TRUE(std::equal(loadBufferData() + f.start, loadBufferData() + f.end, data.begin()));
    CloseFile(f);
    EXPECT_LT(loadBufferCapacity(), 64 << 20);
    EXPECT_EQ(LoadFileBytes("deflated.bin"), data);
    EXPECT_EQ(LoadFileBytes("stored.bin").size(), 10u);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("stored.bin"), std::string::npos);
    EXPECT_NE(err.find("deflated.bin"), std::string::npos);
}
