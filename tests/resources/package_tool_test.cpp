// gltolv-tool pack, ls and cat run as the real program, with their output contracts.
#include <sstream>

#include "resource_test_util.h"

using namespace restest;

namespace {

const std::string Tool = GLTOLV_TOOL;

std::string text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// Runs gltolv-tool with the arguments; returns the exit status, standard output and
// standard error.
int tool(const std::string& args, std::vector<uint8_t>* out = nullptr, std::string* err = nullptr) {
    int status = run(Tool + " " + args + " 2>tool-stderr.txt", out);
    if (err) *err = text(readFile("tool-stderr.txt"));
    return status;
}

}  // namespace

class PackageTool : public ScratchDir {
protected:
    void SetUp() override {
        ScratchDir::SetUp();
        if (!std::filesystem::exists(Tool)) GTEST_SKIP() << "build gltolv-tool first: " << Tool;
    }
};

// pack writes every file under ROOT; ls lists them in the agreed columns; cat gives the
// bytes back whole and at offsets; the same input gives the same package.
TEST_F(PackageTool, PackListAndCatRoundTrip) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
        {"empty.txt", {}},
        {"scr/scriptqr.ini", sampleData(400000, 1)},
        {"scr/deep/Model.3DS", sampleData(70000, 2)},
        {"tex/noise.bin", {}},
    };
    uint32_t x = 5;
    for (int i = 0; i < 3000; ++i) files[3].second.push_back(uint8_t((x = x * 1103515245 + 12345) >> 16));
    for (const auto& [name, data] : files) writeFile("root/" + name, data);

    std::vector<uint8_t> out;
    std::string err;
    ASSERT_EQ(tool("pack game.dat root", &out, &err), 0) << err;
    ASSERT_EQ(tool("pack again.dat root"), 0);
    EXPECT_EQ(readFile("game.dat"), readFile("again.dat"));
    ASSERT_EQ(tool("ls game.dat", &out, &err), 0);
    EXPECT_EQ(err, "");
    // Sorted names; the big text member is deflated with a point every 64 KB.
    std::istringstream lines(text(out));
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cols;
        std::istringstream cells(line);
        for (std::string c; std::getline(cells, c, '\t');) cols.push_back(c);
        rows.push_back(cols);
    }
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"empty.txt", "0", "0", "0", "0"}));
    EXPECT_EQ(rows[1][0], "scr/deep/Model.3DS");
    EXPECT_EQ(rows[2][0], "scr/scriptqr.ini");
    EXPECT_EQ(rows[2][1], "8");
    EXPECT_LT(std::stoul(rows[2][2]), 400000u);
    EXPECT_EQ(rows[2][3], "400000");
    EXPECT_EQ(rows[2][4], "6");
    EXPECT_EQ(rows[3], (std::vector<std::string>{"tex/noise.bin", "0", "3000", "3000", "0"}));

    for (const auto& [name, data] : files) {
        std::string dosName = name;
        for (char& c : dosName) c = c == '/' ? '\\' : char(std::toupper(c));
        ASSERT_EQ(tool("cat -p game.dat '" + dosName + "'", &out, &err), 0) << name << err;
        EXPECT_EQ(out, data) << name;
        for (size_t offset : {size_t(1), data.size() / 2, data.size() - 100}) {
            if (offset >= data.size()) continue;
            size_t count = std::min<size_t>(4096, data.size() - offset);
            ASSERT_EQ(tool("cat -p game.dat " + name + " --offset " + std::to_string(offset) + " --count " +
                           std::to_string(count), &out),
                      0);
            EXPECT_EQ(out, std::vector<uint8_t>(data.begin() + long(offset), data.begin() + long(offset + count)));
        }
    }
    // --count beyond the end delivers what is there; --offset alone the rest.
    ASSERT_EQ(tool("cat -p game.dat scr/deep/model.3ds --offset 69990 --count 50", &out), 0);
    EXPECT_EQ(out.size(), 10u);
    ASSERT_EQ(tool("cat -p game.dat scr/deep/model.3ds --offset 70000", &out), 0);
    EXPECT_TRUE(out.empty());

    // --store keeps every member stored; --restart-every makes more points.
    ASSERT_EQ(tool("pack stored.dat root --store"), 0);
    ASSERT_EQ(tool("ls stored.dat", &out), 0);
    EXPECT_NE(text(out).find("scr/scriptqr.ini\t0\t400000\t400000\t0\n"), std::string::npos) << text(out);
    ASSERT_EQ(tool("pack dense.dat root --restart-every 10000", &out, &err), 0);
    EXPECT_EQ(err, "");
    ASSERT_EQ(tool("ls dense.dat", &out), 0);
    EXPECT_NE(text(out).find("scr/scriptqr.ini\t8\t"), std::string::npos);
    EXPECT_NE(text(out).find("\t400000\t39\n"), std::string::npos) << text(out);
    ASSERT_EQ(tool("cat -p dense.dat scr/scriptqr.ini --offset 333333 --count 9999", &out), 0);
    EXPECT_EQ(out, std::vector<uint8_t>(files[1].second.begin() + 333333, files[1].second.begin() + 333333 + 9999));
}

// Too many points for the comment: an evenly spread subset is kept and the user told.
TEST_F(PackageTool, RestartPointsBeyondTheCommentAreThinned) {
    writeFile("root/a.bin", sampleData(600000, 3));
    writeFile("root/b.bin", sampleData(200000, 4));
    std::vector<uint8_t> out;
    std::string err;
    ASSERT_EQ(tool("pack thin.dat root --restart-every 1000", &out, &err), 0);
    EXPECT_NE(err.find("restart points"), std::string::npos) << err;
    ASSERT_EQ(tool("ls thin.dat", &out), 0);
    std::istringstream lines(text(out));
    size_t total = 0;
    std::vector<size_t> counts;
    for (std::string line; std::getline(lines, line);) {
        counts.push_back(std::stoul(line.substr(line.rfind('\t') + 1)));
        total += counts.back();
    }
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_GT(counts[0], 2 * counts[1]);
    EXPECT_GT(counts[1], 5u);
    EXPECT_GE(total * 16 + 3 + 2 * 7, 1300u);
    EXPECT_LE(total * 16 + 3 + 2 * 7, 1478u);
    EXPECT_LE(readFile("thin.dat").size(), 800000u);
    ASSERT_EQ(tool("cat -p thin.dat a.bin --offset 512345 --count 3000", &out), 0);
    std::vector<uint8_t> a = sampleData(600000, 3);
    EXPECT_EQ(out, std::vector<uint8_t>(a.begin() + 512345, a.begin() + 512345 + 3000));
}

// Non-zero statuses: printed as "status N: meaning" on standard error; cat then exits
// 1, ls still lists what it found and exits 1 unless only the restart index is missing. Disk comes first, then the packages in the order given.
TEST_F(PackageTool, StatusesAndLookupOrder) {
    writeFile("one/same.txt", "first package");
    writeFile("one/only1.txt", "only in one");
    writeFile("two/same.txt", "second package");
    ASSERT_EQ(tool("pack one.dat one"), 0);
    ASSERT_EQ(tool("pack two.dat two"), 0);
    std::vector<uint8_t> out;
    std::string err;
    ASSERT_EQ(tool("cat -p one.dat -p two.dat SAME.TXT", &out), 0);
    EXPECT_EQ(text(out), "first package");
    ASSERT_EQ(tool("cat -p two.dat -p one.dat same.txt", &out), 0);
    EXPECT_EQ(text(out), "second package");
    writeFile("Same.Txt", "on disk");
    ASSERT_EQ(tool("cat -p one.dat same.txt", &out), 0);
    EXPECT_EQ(text(out), "on disk");

    EXPECT_EQ(tool("cat -p one.dat missing.txt", &out, &err), 1);
    EXPECT_EQ(err, "status 2: not found\n");
    EXPECT_EQ(tool("cat -p one.dat only1.txt --offset 12", &out, &err), 1);
    EXPECT_EQ(err, "status 304: position outside the file\n");
    EXPECT_EQ(tool("cat -p nothing.dat only1.txt", &out, &err), 1);
    EXPECT_EQ(err, "status 2: not found\n");
    EXPECT_EQ(tool("ls nothing.dat", &out, &err), 1);
    EXPECT_EQ(err, "status 2: not found\n");

    // A damaged second header: the first entry is still listed.
    std::vector<uint8_t> bytes = readFile("one.dat");
    size_t second = 30 + 9 + 11;  // after "only1.txt" and its 11 stored bytes
    ASSERT_EQ(bytes[second], 'P');
    bytes[second] = 'X';
    writeFile("bad.dat", bytes);
    ASSERT_EQ(tool("ls bad.dat", &out, &err), 1);
    EXPECT_EQ(err, "status 306: not a data package, or damaged: a header is missing\n");
    EXPECT_EQ(text(out), "only1.txt\t0\t11\t11\t0\n");

    // A deflated member with a damaged stream.
    writeFile("z/big.txt", sampleData(50000, 9));
    ASSERT_EQ(tool("pack z.dat z"), 0);
    bytes = readFile("z.dat");
    bytes[30 + 7] = 0x07;  // block type 3
    writeFile("z.dat", bytes);
    EXPECT_EQ(tool("cat -p z.dat big.txt", &out, &err), 1);
    EXPECT_EQ(err, "status 311: damaged: a member's compressed data is invalid\n");
}

// Files that are no package, or only part of one: ls says why, lists what it could
// read and exits 1.
TEST_F(PackageTool, BrokenPackagesFail) {
    writeFile("src/a.txt", "hello");
    writeFile("src/b.txt", sampleData(5000, 4));
    ASSERT_EQ(tool("pack whole.dat src"), 0);
    const std::vector<uint8_t> whole = readFile("whole.dat");
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* listed;
    } cases[] = {
        {"empty.dat", {}, ""},
        {"random.dat", sampleData(1000, 8), ""},
        {"cut.dat", std::vector<uint8_t>(whole.begin(), whole.begin() + 60), "a.txt\t0\t5\t5\t0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.name, c.bytes);
        std::vector<uint8_t> out;
        std::string err;
        EXPECT_EQ(tool(std::string("ls ") + c.name, &out, &err), 1);
        EXPECT_EQ(err, "status 306: not a data package, or damaged: a header is missing\n");
        EXPECT_EQ(text(out), c.listed);
    }
}

// Archives written by Info-ZIP zip, with a comment of its own, read through cat as
// "unzip -p" gives them.
TEST_F(PackageTool, ForeignArchiveThroughCat) {
    if (!haveProgram("zip") || !haveProgram("unzip")) GTEST_SKIP() << "zip and unzip are needed";
    writeFile("src/scr/script.sqp", sampleData(150000, 6));
    writeFile("src/a.txt", "hello");
    ASSERT_EQ(run("cd src && zip -q -r ../z.zip . && echo 'a comment' | zip -q -z ../z.zip"), 0);
    std::vector<uint8_t> out, expected;
    std::string err;
    ASSERT_EQ(tool("ls z.zip", &out, &err), 0);
    EXPECT_EQ(err, "status 313: no restart index (the archive was written by another tool)\n");
    EXPECT_NE(text(out).find("scr/script.sqp\t8\t"), std::string::npos);
    for (const char* name : {"scr/script.sqp", "a.txt"}) {
        ASSERT_EQ(run(std::string("unzip -p z.zip ") + name, &expected), 0);
        ASSERT_EQ(tool(std::string("cat -p z.zip ") + name, &out, &err), 0) << err;
        EXPECT_EQ(out, expected) << name;
        ASSERT_EQ(tool(std::string("cat -p z.zip ") + name + " --offset 3 --count 70000", &out), 0);
        EXPECT_EQ(out, std::vector<uint8_t>(expected.begin() + 3, expected.begin() + long(std::min<size_t>(expected.size(), 70003))));
    }
}
