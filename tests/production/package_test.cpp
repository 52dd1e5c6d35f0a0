// The built quoril.dat: exactly the files the production needs, a definition file
// the player can read, texture programs that use every operator, and a clean check.
#include <gtest/gtest.h>

#include <algorithm>

#include "production_files.h"
#include "test_support.h"
#include "textures/gen.h"
#include "textures/gen_table.h"

using namespace prodtest;

namespace {
class PackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(openBuiltPackage(why)) << why;
    }
};

std::string joined(const std::set<std::string>& names) {
    std::string s;
    for (const auto& n : names) s += (s.empty() ? "" : ", ") + n;
    return s;
}
}  // namespace

TEST_F(PackageTest, HoldsExactlyTheFilesTheProductionNames) {
    const std::vector<uint8_t> definition = readMember("scr\\scriptqr.ini");
    ASSERT_FALSE(definition.empty()) << "scr\\scriptqr.ini is not in the package";
    const DefinitionFiles defs = readDefinitionFiles(definition);
    // A section whose files this test cannot list would let a missing file through.
    EXPECT_TRUE(defs.unknownSections.empty())
        << "sections this test does not know how to read file names from: " << joined(defs.unknownSections);

    std::set<std::string> needed = defs.files;
    needed.insert(resourceKey("scr\\scriptqr.ini"));
    needed.insert(resourceKey("scr\\script.sqp"));
    std::set<std::string> present;
    for (const std::string& m : packageMembers()) EXPECT_TRUE(present.insert(resourceKey(m)).second) << "twice: " << m;

    std::set<std::string> missing, extra;
    std::set_difference(needed.begin(), needed.end(), present.begin(), present.end(),
                        std::inserter(missing, missing.end()));
    std::set_difference(present.begin(), present.end(), needed.begin(), needed.end(),
                        std::inserter(extra, extra.end()));
    EXPECT_TRUE(missing.empty()) << "named but not packed: " << joined(missing);
    EXPECT_TRUE(extra.empty()) << "packed but named nowhere: " << joined(extra);
    // The production uses materials, sprites and move lists; an empty list means the
    // definition file was not read as the player reads it.
    EXPECT_GE(defs.materials.size(), 10u);
    EXPECT_GE(defs.sprites.size(), 10u);
    EXPECT_GE(defs.moveLists.size(), 4u);
}

TEST_F(PackageTest, DefinitionFileEndsEveryLineWithCarriageReturnLineFeed) {
    // The player ends lines only at carriage returns: a bare line feed would run
    // two definition lines together and lose the second.
    const std::vector<uint8_t> definition = readMember("scr\\scriptqr.ini");
    ASSERT_FALSE(definition.empty());
    int lines = 0;
    for (size_t i = 0; i < definition.size(); ++i) {
        if (definition[i] != '\n') continue;
        ++lines;
        EXPECT_TRUE(i > 0 && definition[i - 1] == '\r') << "bare line feed at byte " << i;
    }
    EXPECT_GT(lines, 10);
}

TEST_F(PackageTest, TextureProgramsUseEveryOperator) {
    const DefinitionFiles defs = readDefinitionFiles(readMember("scr\\scriptqr.ini"));
    ASSERT_FALSE(defs.texPrograms.empty());
    std::set<int32_t> used;
    for (const std::string& name : defs.texPrograms) {
        const std::vector<uint8_t> bytes = readMember(name);
        EXPECT_EQ(bytes.size(), TexFileBytes) << name;
        const TexProgramData program = texProgramFromBytes(bytes);
        for (const TexOpList& list : program.lists)
            for (int32_t i = 0; i < std::clamp(list.count, 0, TexMaxOps); ++i) used.insert(list.opcode[i]);
    }
    std::set<std::string> unused;
    for (const TexOpInfo& op : texOpTable())
        if (!used.count(op.opcode)) unused.insert(op.name);
    EXPECT_TRUE(unused.empty()) << "operators no texture program uses: " << joined(unused);
}

TEST_F(PackageTest, PassesTheProductionCheckWithoutWarnings) {
    std::string out;
    const int status = runCommand(std::string(GLTOLV_TOOL) + " check '" + productionDir().string() + "' 2>&1", &out);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find(" 0 error(s), 0 warning(s)"), std::string::npos) << out;
}
