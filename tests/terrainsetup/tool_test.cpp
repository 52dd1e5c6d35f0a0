// gltolv-tool terrain maps: a production's terrain rebuilt without a display, with
// every random number drawn before it, written as greymaps.
#include <fstream>
#include <iterator>

#include "terrain_fixture.h"

using namespace terraintest;

namespace {

// Header is the raw text up to and including the third newline and cells are every byte after it,
// so a 64 x 32 map should hold 2048 cells.
struct Pgm {
    std::string header;
    std::vector<uint8_t> cells;
};

// The whole file is read into one string and the header is cut at the third newline, matching the
// three-line binary greymap header the tool writes.
Pgm readPgm(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    Pgm p;
    // "P5\nW H\n255\n": three lines of header.
    size_t end = 0;
    // On a missing or empty file find gives npos, and npos plus one wraps to 0, so end stays 0 and
    // the guard below returns an empty Pgm; the comparisons then fail instead of reading out of
    // range.
    for (int i = 0; i < 3 && end != std::string::npos; ++i) end = bytes.find('\n', end) + 1;
    // A last newline at the final byte gives end == size, which is still accepted with no cells.
    if (end == 0 || end > bytes.size()) return p;
    p.header = bytes.substr(0, end);
    p.cells.assign(bytes.begin() + std::ptrdiff_t(end), bytes.end());
    return p;
}

// A production folder holding only its definition file.
std::filesystem::path production(const std::string& tag, const std::string& definition) {
    // Each call gets its own temporary folder, and the definition goes to scr/scriptqr.ini, where
    // the tool looks for it.
    const std::filesystem::path dir = makeTempDir(tag);
    std::filesystem::create_directories(dir / "scr");
    std::string bytes;
    // Lines are stored with CRLF endings, the same conversion the fixture's parse applies, so the
    // tool and the in-process reader see identical bytes.
    for (char c : definition) bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::ofstream(dir / "scr" / "scriptqr.ini", std::ios::binary) << bytes;
    return dir;
}

// The folder and prefix are single-quoted for the shell, and 2>&1 puts the tool's stderr into out;
// the tool's exit status is returned for the caller to check.
int maps(const std::filesystem::path& dir, const std::string& name, const std::filesystem::path& prefix,
         std::string* out) {
    return runCommand(std::string(GLTOLV_TOOL) + " terrain maps '" + dir.string() + "' " + name + " '" +
                          prefix.string() + "' 2>&1",
                      out);
}

// Particles and an earlier terrain draw before DALES, which has a model.
const char* Definition =
    "[MATERIALS]\n"
    "[3DS]\n"
    "SCENENAME=NOTHERE.3DS\n"
    "PARSYS=OMNI,NONE,1,1,1,0,0,0,0,1,0,0,-0.01,0,50,100,20,0.5,0.2,0.1,0,0\n"
    "[LODTERRAIN]\n"
    "PARAM=HILLS,32,32,10,1,1,1,0.5,2,0.5,10,10,2,0\n"
    "[LODTERRAIN]\n"
    "PARAM=DALES,64,32,30,1,1,1,0,2,1,10,10,2,1,TREES.3DS\n"
    "[LODTERRAIN]\n"
    "PARAM=LATER,16,16,10,1,1,1,0,2,1,10,10,2,0\n";

}  // namespace

// The tool's maps must equal, byte for byte, what the scene sections build for the same definition
// in this process.
TEST(TerrainMapsTool, WritesTheMapsLoadingBuilds) {
    const auto dir = production("terrain-tool", Definition);
    const auto out = makeTempDir("terrain-tool-out");
    std::string log;
    ASSERT_EQ(maps(dir, "DALES", out / "dales", &log), 0) << log;
    EXPECT_NE(log.find("terrain \"DALES\": 64 x 32 cells"), std::string::npos) << log;

    // The same file through the scene sections in this process (the model is not
    // found in either).
    freshState(0u);
    models().clear();
    ASSERT_TRUE(parse(Definition).result.ok);
    ASSERT_EQ(TerrainList.size(), 3u);
    // DALES is the second of the three terrains, after HILLS and before LATER.
    const LodTerrain& t = TerrainList[1];
    // References point straight at the terrain's vectors, so each map is compared with no copy.
    const struct {
        const char* file;
        const std::vector<uint8_t>& cells;
    } expected[] = {{"dales-heights.pgm", t.heights}, {"dales-errors.pgm", t.errors},
                    {"dales-objects.pgm", t.objectMap}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.file);
        const Pgm p = readPgm(out / e.file);
        // The header carries the sides from DALES's PARAM line, 64 wide and 32 high.
        EXPECT_EQ(p.header, "P5\n64 32\n255\n");
        EXPECT_EQ(p.cells, e.cells);
    }
    // A lone terrain at seed 0 comes out flat (see the next test), so a nonzero height shows that
    // the particles and HILLS drawn earlier reach DALES's generation.
    EXPECT_GT(*std::max_element(t.heights.begin(), t.heights.end()), 0);

    // A second run writes the same bytes.
    ASSERT_EQ(maps(dir, "DALES", out / "again", &log), 0) << log;
    // Every map from the second run must match the first, so nothing in the tool depends on time
    // or on an earlier run.
    for (const char* m : {"-heights.pgm", "-errors.pgm", "-objects.pgm"})
        EXPECT_EQ(readPgm(out / (std::string("again") + m)).cells, readPgm(out / (std::string("dales") + m)).cells)
            << m;
}

// The materials' texture programs run first: the seed they leave feeds the first noise.
TEST(TerrainMapsTool, TextureProgramsOfTheMaterialsCount) {
    // The same terrain goes into both productions, so only the texture program can make the
    // heights differ.
    const std::string terrain = "[LODTERRAIN]\nPARAM=HILLS,32,32,10,1,1,1,0,2,1,10,10,2,0\n";
    const auto plain = production("terrain-plain", "[MATERIALS]\n" + terrain);
    const auto seeded = production("terrain-seeded", "[MATERIALS]\nPARAM=SKY,SKY.TEX,16,RGB,NORMAL,REPEAT,1,0,0\n" +
                                                         terrain);
    // noise into buffer 4, seed 77.
    writeProgram("sky.tex", {{0, {4, 8, 77, 256, 0}}}, seeded);
    // Both runs write into one output folder, told apart by the prefixes plain and seeded.
    const auto out = makeTempDir("terrain-seeds-out");
    std::string log;
    ASSERT_EQ(maps(plain, "HILLS", out / "plain", &log), 0) << log;
    ASSERT_EQ(maps(seeded, "HILLS", out / "seeded", &log), 0) << log;
    const std::vector<uint8_t> flat = readPgm(out / "plain-heights.pgm").cells;
    // 32 x 32 sides give 1024 cells.
    ASSERT_EQ(flat.size(), 1024u);
    // With no texture program the seed stays at 0 and every height is 0.
    EXPECT_EQ(flat, std::vector<uint8_t>(1024, 0));
    const std::vector<uint8_t> hills = readPgm(out / "seeded-heights.pgm").cells;
    // The program's noise leaves a nonzero seed behind, so the first noise of the terrain is no
    // longer black.
    EXPECT_NE(hills, flat);
}

// Exit status 1 marks a well-formed request that fails (no such terrain, an unwritable prefix);
// status 2 marks bad usage.
TEST(TerrainMapsTool, ArgumentsAndMissingTerrains) {
    const auto dir = production("terrain-args", Definition);
    const auto out = makeTempDir("terrain-args-out");
    const struct {
        std::string args;
        int status;
        const char* message;
    } cases[] = {
        {"maps '" + dir.string() + "' NONE '" + (out / "x").string() + "'", 1,
         "no terrain named \"NONE\" is built; there are \"HILLS\" \"DALES\" \"LATER\""},
        {"maps '" + (dir / "scr" / "scriptqr.ini").string() + "' HILLS x", 2, "is not a directory"},
        {"maps HILLS", 2, "maps takes [DIR] NAME OUTPREFIX"},
        {"", 2, "which subcommand?"},
        {"draw", 2, "unknown subcommand draw"},
        {"maps '" + dir.string() + "' HILLS '" + (out / "no" / "such" / "x").string() + "'", 1, "cannot write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        std::string log;
        // Each case's arguments follow "terrain", with stderr folded into the log so the message
        // can be searched.
        EXPECT_EQ(runCommand(std::string(GLTOLV_TOOL) + " terrain " + c.args + " 2>&1", &log), c.status) << log;
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
    }
}

// Reading stops at the terrain: a bad number after it does not matter, one before it
// stops loading as it stops the player.
TEST(TerrainMapsTool, ReadingStopsAtTheTerrain) {
    const std::string terrain = "[LODTERRAIN]\nPARAM=HILLS,16,16,10,1,1,1,0,2,1,10,10,2,0\n";
    // STRONG cannot be read as the float SHADOWSTRENGTH wants.
    const std::string bad = "[3DS]\nSCENENAME=X.3DS\nSHADOWSTRENGTH=STRONG\n";
    const auto out = makeTempDir("terrain-stop-out");
    std::string log;
    // With the bad section after HILLS, the reader stops at the terrain and never parses STRONG,
    // so it succeeds and the log never names it.
    EXPECT_EQ(maps(production("terrain-after", terrain + bad), "HILLS", out / "a", &log), 0) << log;
    EXPECT_EQ(log.find("STRONG"), std::string::npos) << log;
    // Placed first, the bad value is met before HILLS is built, and the tool fails with status 1.
    EXPECT_EQ(maps(production("terrain-before", bad + terrain), "HILLS", out / "b", &log), 1) << log;
    EXPECT_NE(log.find("\"STRONG\" is an invalid float; the player stops loading there"), std::string::npos) << log;
}
