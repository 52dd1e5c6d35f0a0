// The package reader: foreign archives, the name rule, disk before packages, reads at
// the end, and the status codes of damaged archives.
#include <zlib.h>

#include <cstring>

#include "resource_test_util.h"
#include "resources/package_writer.h"

using namespace restest;

namespace {

// A package written by this module's writer, for tests that damage it afterwards.
struct BuiltPackage {
    // The whole archive as written to disk; the tests copy it and then cut or overwrite single
    // bytes.
    std::vector<uint8_t> bytes;
    // The writer's record of each member in order; the tests read method, headerOffset,
    // compressedSize and restartPoints from it to find where to damage the bytes.
    std::vector<PackageWriterMember> members;
};

// Writes the package through a temporary file, reads it back and removes it, so only the bytes and
// the member records leave this function. It uses EXPECT rather than ASSERT because gtest's ASSERT
// macros can only return from void functions. With store false and the default spacing, the writer
// chooses each member's method.
BuiltPackage buildPackage(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files,
                          uint32_t every = DefaultRestartEvery, bool store = false) {
    PackageWriter w;
    EXPECT_TRUE(beginPackage(w, "built.tmp"));
    for (const auto& [name, data] : files) EXPECT_TRUE(addPackageMember(w, name, data.data(), data.size(), every, store)) << w.error;
    EXPECT_TRUE(finishPackage(w)) << w.error;
    BuiltPackage b{readFile("built.tmp"), w.members};
    std::filesystem::remove("built.tmp");
    return b;
}

// Reads a member whole through the same calls the program uses: assign, open, size, read. On a
// failed open it returns an empty vector. Otherwise it returns what the read delivered and the
// status left by that read, so a damaged stream shows up as a short result together with its code.
std::vector<uint8_t> wholeMember(const std::string& name, PackageStatus* status = nullptr) {
    PackageFile f;
    assignPackageFile(f, name);
    openPackageFile(f, 1);
    if (packageStatus() != PackageStatus::Ok) {
        if (status) *status = packageStatus();
        return {};
    }
    // The buffer is sized from the member's size. The resize below then shrinks it to the count
    // the read returned, so a read that stops early gives a shorter vector instead of trailing
    // zeros.
    std::vector<uint8_t> out(size_t(packageFileSize(f)));
    out.resize(size_t(readPackageFile(f, out.data(), int64_t(out.size()))));
    if (status) *status = packageStatus();
    return out;
}

}  // namespace

// Each test gets its own empty working directory from ScratchDir. Its TearDown closes every
// package, so one test's packages never serve names to another.
class PackageReader : public ScratchDir {};

// Archives written by Info-ZIP zip and by Python's zipfile read byte for byte as
// "unzip -p" gives them, whole and from offsets inside each member.
TEST_F(PackageReader, ForeignArchivesReadAsUnzipGivesThem) {
    if (!haveProgram("zip") || !haveProgram("unzip") || !haveProgram("python3"))
        GTEST_SKIP() << "zip, unzip and python3 are needed";
    // The member under a subdirectory checks that nested names come through from both tools.
    writeFile("src/scr/scriptqr.ini", "[MATERIALS]\r\nTEXTURE=1,2\r\n");
    writeFile("src/empty.txt", std::vector<uint8_t>{});
    writeFile("src/tex/big.tex", sampleData(300000, 1));
    std::vector<uint8_t> noise(70000);
    // The noise file ends in .bin, so the Python script below stores it instead of deflating it.
    // Each archive therefore holds both methods.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t((i * 2654435761u) >> 13);
    writeFile("src/noise.bin", noise);
    // Here -9 gives the strongest deflate and -X leaves out extra file attributes. With -r, zip
    // also writes directory entries, and the loop below skips those.
    ASSERT_EQ(run("cd src && zip -q -r -9 -X ../info.zip ."), 0);
    // In the Python archive, .bin files are stored, .tex files are deflated at level 1 and the
    // rest at level 6. The two archives therefore differ in method and level for the same
    // contents.
    ASSERT_EQ(run("cd src && python3 -c \"import zipfile,os\n"
                  "z = zipfile.ZipFile('../py.zip', 'w')\n"
                  "for root, dirs, files in sorted(os.walk('.')):\n"
                  "  for f in sorted(files):\n"
                  "    p = os.path.join(root, f)[2:]\n"
                  "    m = zipfile.ZIP_STORED if f.endswith('.bin') else zipfile.ZIP_DEFLATED\n"
                  "    z.write(p, p, compress_type=m, compresslevel=1 if f.endswith('.tex') else 6)\n"
                  "z.close()\""),
              0);
    for (const char* archive : {"info.zip", "py.zip"}) {
        SCOPED_TRACE(archive);
        DataPackage* package = OpenPackage(archive);
        ASSERT_NE(package, nullptr);
        // Their comments are empty: no index, which only costs speed.
        EXPECT_EQ(packageStatus(), PackageStatus::NoIndex);
        size_t files = 0;
        for (const auto& e : package->entries) {
            // Entries whose names end in "/" are directories and hold no bytes to compare.
            if (e.name.back() == '/') continue;
            ++files;
            std::vector<uint8_t> expected;
            ASSERT_EQ(run(std::string("unzip -p ") + archive + " '" + e.name + "'", &expected), 0);
            // The status starts at -1, so the check below passes only if wholeMember wrote a
            // status.
            PackageStatus status = PackageStatus(-1);
            EXPECT_EQ(wholeMember(e.name, &status), expected) << e.name;
            EXPECT_EQ(status, PackageStatus::Ok);
            // The offsets are the second byte, a third of the way in, just past half, and the last
            // byte. For empty.txt the size is 0: offset 1 is skipped, and size() - 1 wraps to the
            // largest size_t value, which the check below also skips.
            for (size_t offset : {size_t(1), expected.size() / 3, expected.size() / 2 + 7, expected.size() - 1}) {
                if (offset >= expected.size()) continue;
                // Each read is at most 5000 bytes and never runs past the end. For big.tex at
                // offset 100000 the count is 5000; at offset 299999 it is 1.
                size_t count = std::min<size_t>(5000, expected.size() - offset);
                EXPECT_EQ(readRange(e.name, int64_t(offset), int64_t(count)),
                          std::vector<uint8_t>(expected.begin() + offset, expected.begin() + offset + count))
                    << e.name << " at " << offset;
            }
        }
        // The four files are scriptqr.ini, empty.txt, big.tex and noise.bin; the directory entries
        // are not counted.
        EXPECT_EQ(files, 4u);
        // Both archives hold the same names. Closing info.zip keeps its members from answering
        // lookups meant for py.zip.
        closePackages();
    }
}

// Lookup ignores letter case and treats "/" and "\" alike, and nothing else.
TEST_F(PackageReader, NameRule) {
    // The member is stored under upper-case letters with "/", while most lookups below use lower
    // case or "\".
    BuiltPackage b = buildPackage({{"SCR/SCRIPTQR.INI", {'i', 'n', 'i'}}});
    writeFile("pkg.dat", b.bytes);
    ASSERT_NE(OpenPackage("pkg.dat"), nullptr);
    struct Case {
        const char* name;
        bool found;
    } cases[] = {
        {"scr\\scriptqr.ini", true}, {"scr/scriptqr.ini", true},    {"SCR\\SCRIPTQR.INI", true},
        {"sCr/ScRiPtQr.InI", true},   {"scr\\scriptqr.in", false},  {"\\scr\\scriptqr.ini", false},
        {"./scr/scriptqr.ini", false}, {"scriptqr.ini", false},     {"", false},
    };
    // The rule covers only letter case and the separator. A leading separator, a "./" prefix, the
    // bare file name or an empty name all come back NotFound.
    for (const auto& c : cases) {
        PackageStatus status = PackageStatus(-1);
        std::vector<uint8_t> got = wholeMember(c.name, &status);
        EXPECT_EQ(status, c.found ? PackageStatus::Ok : PackageStatus::NotFound) << c.name;
        if (c.found) {
            EXPECT_EQ(got, (std::vector<uint8_t>{'i', 'n', 'i'})) << c.name;
        }
    }
}

// A file on disk wins over a member of the same name, found in any letter case and
// with either separator; names that leave the working directory are looked up in the
// packages only.
TEST_F(PackageReader, DiskBeforePackagesInsideTheWorkingDirectoryOnly) {
    std::vector<uint8_t> member = {'p', 'k', 'g'};
    PackageWriter w;
    ASSERT_TRUE(beginPackage(w, "pkg.dat"));
    // Method 0 is the stored method (the EndOfFile test below asserts that a --store member has
    // method 0), and each member holds the 3 bytes "pkg". The ".." names go in as written, so the
    // packages can answer names that the disk lookup refuses.
    for (const char* name : {"scr/script.sqp", "Scr/Other.Tex", "../secret.txt", "scr/../../secret.txt"})
        ASSERT_TRUE(addEncodedPackageMember(w, name, 0, member, 3, 0, {}));
    ASSERT_TRUE(finishPackage(w));
    // The disk file uses a different letter case from every lookup below, so finding it shows the
    // disk search ignores case as well.
    writeFile("work/Scr/Script.SQP", "disk");
    writeFile("work/scr2/a.txt", "a");
    writeFile("secret.txt", "secret");
    // This file exists on disk, but its absolute name lies outside work and is no member, so it
    // must come back NotFound.
    const std::string outside = std::filesystem::absolute("secret.txt").string();
    // After this change, "../secret.txt" and "scr/../../secret.txt" point outside the working
    // directory, and only the package copies may answer for them.
    std::filesystem::current_path("work");
    ASSERT_NE(OpenPackage("../pkg.dat"), nullptr);
    struct Case {
        std::string name;
        std::string content;  // empty: not found
    } cases[] = {
        {"scr\\script.sqp", "disk"},
        {"SCR/SCRIPT.SQP", "disk"},
        {"scr2\\A.TXT", "a"},
        {"scr2\\..\\scr\\script.sqp", "disk"},
        {"scr\\other.tex", "pkg"},
        {"..\\secret.txt", "pkg"},
        {"scr/../../secret.txt", "pkg"},
        {outside, ""},
        {"scr2", ""},
    };
    for (const auto& c : cases) {
        PackageStatus status = PackageStatus(-1);
        std::vector<uint8_t> got = wholeMember(c.name, &status);
        EXPECT_EQ(std::string(got.begin(), got.end()), c.content) << c.name;
        EXPECT_EQ(status, c.content.empty() ? PackageStatus::NotFound : PackageStatus::Ok) << c.name;
    }
    // Returns to the scratch directory the fixture created.
    std::filesystem::current_path(dir_);
}

// Reads near the end deliver what is left; seeks past the end and operations on a
// closed file give their codes; the position is in bytes.
TEST_F(PackageReader, EndOfFileSeekAndClosedFile) {
    std::vector<uint8_t> data = sampleData(100000, 7);
    // Both members here are deflated, since store is false.
    BuiltPackage b = buildPackage({{"deflated.bin", data}, {"stored.bin", data}}, 65536, false);
    // The second member is stored by writing it again with --store.
    BuiltPackage s = buildPackage({{"stored.bin", data}}, 65536, true);
    writeFile("a.dat", b.bytes);
    writeFile("b.dat", s.bytes);
    // b.dat is opened before a.dat and comes first in packageList(), so "stored.bin" resolves to
    // b.dat's stored copy. The two method checks below confirm this.
    ASSERT_NE(OpenPackage("b.dat"), nullptr);
    ASSERT_NE(OpenPackage("a.dat"), nullptr);
    ASSERT_EQ(packageList()[0]->entries[0].method, 0);
    ASSERT_EQ(packageList()[1]->entries[0].method, 8);
    writeFile("disk.bin", data);
    for (const char* name : {"deflated.bin", "stored.bin", "disk.bin"}) {
        SCOPED_TRACE(name);
        PackageFile f;
        assignPackageFile(f, name);
        openPackageFile(f, 1);
        ASSERT_EQ(packageStatus(), PackageStatus::Ok);
        int64_t size = packageFileSize(f);
        ASSERT_EQ(size, int64_t(data.size()));
        // With 100000 bytes, the seek lands on 99996. A read of 10 then delivers 4 and leaves the
        // position at 100000, and a further read delivers 0 with status Ok.
        seekPackageFile(f, size - 4);
        uint8_t buf[10] = {};
        EXPECT_EQ(readPackageFile(f, buf, 10), 4);
        EXPECT_EQ(packageStatus(), PackageStatus::Ok);
        EXPECT_EQ(std::memcmp(buf, data.data() + size - 4, 4), 0);
        EXPECT_EQ(packageFilePosition(f), size);
        EXPECT_EQ(readPackageFile(f, buf, 10), 0);
        EXPECT_EQ(packageStatus(), PackageStatus::Ok);
        seekPackageFile(f, 10);
        // A negative position is refused with SeekBeyondEnd, and the position stays at the 10 set
        // just before.
        seekPackageFile(f, -1);
        EXPECT_EQ(packageStatus(), PackageStatus::SeekBeyondEnd);
        EXPECT_EQ(packageFilePosition(f), 10);
        closePackageFile(f);
        EXPECT_EQ(packageStatus(), PackageStatus::Ok);
        // Once the file is closed, the size and position calls return -1. Every call, including a
        // second close, sets NotOpen.
        EXPECT_EQ(packageFileSize(f), -1);
        EXPECT_EQ(packageStatus(), PackageStatus::NotOpen);
        readPackageFile(f, buf, 1);
        EXPECT_EQ(packageStatus(), PackageStatus::NotOpen);
        seekPackageFile(f, 0);
        EXPECT_EQ(packageStatus(), PackageStatus::NotOpen);
        EXPECT_EQ(packageFilePosition(f), -1);
        EXPECT_EQ(packageStatus(), PackageStatus::NotOpen);
        closePackageFile(f);
        EXPECT_EQ(packageStatus(), PackageStatus::NotOpen);
    }
    // A fresh open starts at 0. Seeking to size + 1 (100001) fails and leaves the position at 0,
    // while seeking to exactly the size is allowed.
    PackageFile m;
    assignPackageFile(m, "deflated.bin");
    openPackageFile(m, 1);
    seekPackageFile(m, int64_t(data.size()) + 1);
    EXPECT_EQ(packageStatus(), PackageStatus::SeekBeyondEnd);
    EXPECT_EQ(packageFilePosition(m), 0);
    seekPackageFile(m, int64_t(data.size()));
    EXPECT_EQ(packageStatus(), PackageStatus::Ok);
}

// A package that cannot be opened is not added to the list.
TEST_F(PackageReader, MissingArchive) {
    EXPECT_EQ(OpenPackage("nothing.dat"), nullptr);
    EXPECT_EQ(packageStatus(), PackageStatus::NotFound);
    // A directory with a package's name cannot be opened either. The exact code is not fixed here,
    // only that it is not Ok.
    std::filesystem::create_directory("folder.dat");
    EXPECT_EQ(OpenPackage("folder.dat"), nullptr);
    EXPECT_NE(packageStatus(), PackageStatus::Ok);
    EXPECT_TRUE(packageList().empty());
    PackageStatus status = PackageStatus(-1);
    wholeMember("anything", &status);
    EXPECT_EQ(status, PackageStatus::NotFound);
}

// Damaged archives give their status codes and never crash; what was found before the
// damage stays readable.
TEST_F(PackageReader, DamagedArchives) {
    const std::vector<uint8_t> text = sampleData(20000, 3);
    const std::vector<uint8_t> small = {'o', 'k'};
    const std::vector<uint8_t> foreignComment = {'P', 'K', 'Z', 'I', 'P'};
    // Builds a two-member package: "first" is stored with 2 bytes, and "bad" is written with the
    // given raw stream and method under a declared size of 100 bytes. The optional comment goes at
    // the archive's end.
    auto encoded = [&](const std::vector<uint8_t>& stream, int32_t method = 8,
                       const std::vector<uint8_t>* comment = nullptr, uint32_t size = 100) {
        PackageWriter w;
        EXPECT_TRUE(beginPackage(w, "enc.tmp"));
        EXPECT_TRUE(addEncodedPackageMember(w, "first", 0, small, 2, 0, {}));
        EXPECT_TRUE(addEncodedPackageMember(w, "bad", method, stream, size, 0, {}));
        EXPECT_TRUE(finishPackage(w, comment));
        std::vector<uint8_t> b = readFile("enc.tmp");
        std::filesystem::remove("enc.tmp");
        return b;
    };
    BuiltPackage good = buildPackage({{"first", small}, {"bad", text}});
    ASSERT_EQ(good.members[1].method, 8);
    // The offset of the local header of "bad".
    const size_t secondHeader = good.members[1].headerOffset;
    // The member's data starts after the 30-byte fixed local header and the 3 bytes of the name
    // "bad". This places the cuts and copies below at the stream itself.
    const size_t secondData = secondHeader + 30 + 3;

    struct Case {
        const char* what;
        std::vector<uint8_t> archive;
        PackageStatus openStatus;
        size_t entries;
        PackageStatus readStatus;  // reading member "bad" whole
    };
    std::vector<Case> cases;
    {
        // Cut inside the deflated data: no central directory follows, the data ends early.
        std::vector<uint8_t> a(good.bytes.begin(), good.bytes.begin() + long(secondData + good.members[1].compressedSize / 2));
        cases.push_back({"truncated archive", a, PackageStatus::BadSignature, 2, PackageStatus::DataEnded});
    }
    {
        // The header claims less compressed data than the stream needs.
        std::vector<uint8_t> a = encoded(std::vector<uint8_t>(good.bytes.begin() + long(secondData),
                                                              good.bytes.begin() + long(secondData + good.members[1].compressedSize / 2)),
                                   8, nullptr, uint32_t(text.size()));
        cases.push_back({"truncated member data", a, PackageStatus::Ok, 2, PackageStatus::DataEnded});
    }
    cases.push_back({"bad block type", encoded({0x07, 0x00, 0x00}), PackageStatus::Ok, 2, PackageStatus::BadData});
    cases.push_back({"bad code lengths", encoded({0x05, 0x00, 0x92, 0x04, 0x00, 0x00, 0x00, 0x00}), PackageStatus::Ok, 2, PackageStatus::BadData});
    cases.push_back({"stored length check", encoded({0x01, 0x05, 0x00, 0x00, 0x00, 'a', 'b', 'c', 'd', 'e'}), PackageStatus::Ok, 2, PackageStatus::BadData});
    cases.push_back({"stream shorter than its size", encoded({0x01, 0x02, 0x00, 0xFD, 0xFF, 'a', 'b'}), PackageStatus::Ok, 2, PackageStatus::BadData});
    // Method 12 is not one the reader decodes, so opening the member reports BadMethod.
    cases.push_back({"method 12", encoded({0x01, 0x02}, 12), PackageStatus::Ok, 2, PackageStatus::BadMethod});
    {
        std::vector<uint8_t> a = good.bytes;
        // With the second local header's signature overwritten, the scan stops after "first", and
        // "bad" is no longer found.
        a[secondHeader] = 0x78;  // signature 0x12345678
        a[secondHeader + 1] = 0x56;
        a[secondHeader + 2] = 0x34;
        a[secondHeader + 3] = 0x12;
        cases.push_back({"wrong signature", a, PackageStatus::BadSignature, 1, PackageStatus::NotFound});
    }
    {
        std::vector<uint8_t> a = good.bytes;
        // The ZIP length fields are little-endian, so the low byte comes first.
        a[secondHeader + 26] = 0x2C;  // name length 300
        a[secondHeader + 27] = 0x01;
        cases.push_back({"long name", a, PackageStatus::NameTooLong, 1, PackageStatus::NotFound});
    }
    {
        std::vector<uint8_t> a = good.bytes;
        a[secondHeader + 28] = 0x00;  // extra length 256
        a[secondHeader + 29] = 0x01;
        cases.push_back({"long extra field", a, PackageStatus::ExtraTooLong, 1, PackageStatus::NotFound});
    }
    // Even an empty file yields a package object with no entries. Unlike a missing file, it is
    // added and reports BadSignature.
    cases.push_back({"empty file", {}, PackageStatus::BadSignature, 0, PackageStatus::NotFound});
    // A comment that does not begin with "OMZ" counts as no index, even though the archive has a
    // comment.
    cases.push_back({"comment without OMZ", encoded({0x03, 0x00}, 8, &foreignComment), PackageStatus::NoIndex, 2, PackageStatus::BadData});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("damaged.dat", c.archive);
        DataPackage* p = OpenPackage("damaged.dat");
        // Every damaged archive here still opens to a package object; only its status and entry
        // count differ.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(packageStatus(), c.openStatus);
        EXPECT_EQ(p->entries.size(), c.entries);
        // Members listed before the damage must still read back whole.
        if (c.entries > 0) {
            EXPECT_EQ(wholeMember("first"), small);
        }
        PackageStatus status = PackageStatus(-1);
        wholeMember("bad", &status);
        EXPECT_EQ(status, c.readStatus);
        closePackages();
    }
}

// The index is found in an archive shorter than the 1500 bytes searched, records for
// unknown members are skipped, duplicates and impossible records are dropped.
TEST_F(PackageReader, IndexParsing) {
    std::string text;
    // The text is built from short repeating lines until it reaches 3000 bytes, so it deflates
    // into a package smaller than 1500 bytes.
    for (int i = 0; text.size() < 3000; ++i) text += "TEXTURE=" + std::to_string(i % 17) + ",1.5\r\n";
    std::vector<uint8_t> data(text.begin(), text.end());
    // A restart point every 500 output bytes gives at least 4 points for 3000 bytes, as asserted
    // below.
    BuiltPackage b = buildPackage({{"scr/a.ini", data}}, 500);
    ASSERT_LT(b.bytes.size(), 1500u);
    ASSERT_GE(b.members[0].restartPoints.size(), 4u);
    writeFile("small.dat", b.bytes);
    DataPackage* p = OpenPackage("small.dat");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(packageStatus(), PackageStatus::Ok);
    // Every point the writer recorded is read back from the comment.
    EXPECT_EQ(p->entries[0].restartPoints.size(), b.members[0].restartPoints.size());
    closePackages();

    // Hand-written comment: an unknown member, a duplicate input offset, a record with
    // 17 primed bits, and a truncated last block.
    auto record = [](std::vector<uint8_t>& c, uint32_t in, uint32_t out, uint32_t bits) {
        for (uint32_t v : {in, out, bits})
            for (int i = 0; i < 4; ++i) c.push_back(uint8_t(v >> (8 * i)));
        c.insert(c.end(), {0, 0, 0, 0});
    };
    const RestartPoint& real = b.members[0].restartPoints[0];
    std::vector<uint8_t> comment = {'O', 'M', 'Z'};
    // "NONE" names no member, so its record is skipped without stopping the parse.
    comment.insert(comment.end(), {'N', 'O', 'N', 'E', 0});
    record(comment, 1, 2, 0);
    comment.push_back(0xFF);
    // The name is upper case with "\", matched to "scr/a.ini" by the same name rule as lookups.
    comment.insert(comment.end(), {'S', 'C', 'R', '\\', 'A', '.', 'I', 'N', 'I', 0});
    record(comment, real.inputOffset, real.outputOffset, 0);
    // This record repeats the real input offset, so it is dropped as a duplicate, and only the
    // first record with that offset is kept.
    record(comment, real.inputOffset, 0, 0);
    record(comment, 5, 0, 17u << 16);
    comment.push_back(0xFF);
    // A second block for the same member holds one record. Cutting 3 bytes from the end leaves 13
    // of its 16 bytes, so the record is incomplete and dropped.
    comment.insert(comment.end(), {'s', 'c', 'r', '/', 'a', '.', 'i', 'n', 'i', 0});
    record(comment, 9, 9, 0);
    comment.resize(comment.size() - 3);
    PackageWriter w;
    ASSERT_TRUE(beginPackage(w, "hand.dat"));
    std::vector<uint8_t> compressed;
    std::vector<RestartPoint> points;
    // The member is deflated again with the same 500-byte spacing, so the real point's offsets
    // describe this stream. The check on outputOffset below depends on that.
    ASSERT_TRUE(deflateWithRestartPoints(data.data(), data.size(), 500, compressed, points));
    ASSERT_TRUE(addEncodedPackageMember(w, "scr/a.ini", 8, compressed, uint32_t(data.size()), 0, {}));
    ASSERT_TRUE(finishPackage(w, &comment));
    p = OpenPackage("hand.dat");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(packageStatus(), PackageStatus::Ok);
    ASSERT_EQ(p->entries[0].restartPoints.size(), 1u);
    EXPECT_EQ(p->entries[0].restartPoints[0].outputOffset, real.outputOffset);
    // The hand-made index must not change what a whole read delivers.
    EXPECT_EQ(wholeMember("scr/a.ini"), data);
}
