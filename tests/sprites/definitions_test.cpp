// The SPRITES and MOVELISTS sections: records, defaults, pictures, the initial
// table passes and the refusals of bad sizes and pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <span>

#include "sprite_fixture.h"
#include "textures/image.h"
#include "textures/image_encode.h"

using namespace sprtest;

namespace {
// A 24-bit packed picture with distinct red and blue halves.
std::vector<uint8_t> packedColourPicture(int w, int h, bool grey = false) {
    // Three bytes per pixel with no row padding, so pixel (x, y) starts at byte (y * w + x) * 3.
    std::vector<uint8_t> px(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * w + x) * 3];
            // The left half (x < w / 2) is strong red and the right half strong blue, with green
            // fixed at 40, so a decoded pixel shows its channel order; for w = 16, columns 0 to 7
            // are red and 8 to 15 are blue.
            p[0] = x < w / 2 ? 230 : 20;
            p[1] = 40;
            p[2] = x < w / 2 ? 20 : 230;
        }
    // Quality 100 keeps the decoded values near the source, and grey asks the encoder for a grey
    // file, which the loader later refuses.
    ImageEncodeOptions o;
    o.quality = 100;
    o.grey = grey;
    std::vector<uint8_t> file;
    std::string error;
    // On failure the encoder's message is recorded and whatever file holds is still returned.
    EXPECT_TRUE(imageEncode(px, w, h, 3, o, file, error)) << error;
    return file;
}

void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    // Binary mode writes the encoded bytes unchanged.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A move list rebuilt by hand with the two initial passes, for comparison.
MoveList referenceTables(int32_t w, int32_t h) {
    MoveList m;
    createMoveList(m, w, h, 0, 0, 0);
    // The loader's tables for a list are compared with these two, so the arguments and the order
    // of the two passes must match what the loader does for a new list.
    rebuildMoveTable(m, w * h, 2.5f, 0.1f, true);
    rebuildMoveTable(m, w * h, 0.1f, 0.5f, false);
    return m;
}

// Only row and column are compared, after a size check, so tables of different lengths never
// match.
bool sameTable(const std::vector<MoveEntry>& a, const std::vector<MoveEntry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].row != b[i].row || a[i].column != b[i].column) return false;
    return true;
}
}  // namespace

class Definitions : public GlScene {
protected:
    // oldDir is restored in TearDown because SetUp changes the whole process's working directory.
    std::filesystem::path oldDir, dir;
    int32_t logoTexture = 0, fxTexture = 0;
    void SetUp() override {
        GlScene::SetUp();
        oldDir = std::filesystem::current_path();
        dir = makeTempDir("sprites");
        // All relative names, such as the scr definition file and PIC.PKI, resolve inside the
        // temporary directory from here on.
        std::filesystem::current_path(dir);
        std::filesystem::create_directories(dir / "scr");
        logoTexture = quadrantTexture("LOGOMAT");
        // FXMAT is registered by hand with an all-zero 256 x 256 texture so tests can check that a
        // move list picks up its texture id.
        fxTexture = makeTexture(256, 256, std::vector<uint32_t>(256 * 256, 0));
        MaterialList.push_back({"FXMAT", false, fxTexture});
        // A 16 x 8 picture, whose size the picture test expects on every list that names it.
        writeBytes(dir / "PIC.PKI", packedColourPicture(16, 8));
    }
    void TearDown() override {
        std::filesystem::current_path(oldDir);
        GlScene::TearDown();
    }
    void load(const std::string& text) {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before loadSprites reads it; binary mode keeps the \r\n line ends.
        std::ofstream(dir / "scr" / "defs.ini", std::ios::binary) << text;
        loadSprites("scr\\defs.ini");
    }
};

TEST_F(Definitions, SpriteWithoutGridStartsCentredWhiteAndModulated) {
    load("[SPRITES]\r\nPARAM=logo,LOGOMAT,MODULATE,0.5,0.25\r\nPARAM=PLAIN,NOMAT,BLEND,1,2\r\n"
         "PARAM=REP,LOGOMAT,REPLACE,1,1\r\n");
    // One sprite per PARAM line, in file order.
    ASSERT_EQ(SpriteList.size(), 3u);
    const Sprite& s = SpriteList[0];
    // The name is stored upper-cased: "logo" becomes "LOGO".
    EXPECT_EQ(s.name, "LOGO");
    EXPECT_EQ(s.texture, logoTexture);
    EXPECT_EQ(s.textureEnv, GL_MODULATE);
    EXPECT_FLOAT_EQ(s.width, 0.5f);
    EXPECT_FLOAT_EQ(s.height, 0.25f);
    EXPECT_EQ(s.gridColumns, 0);
    EXPECT_EQ(s.gridRows, 0);
    EXPECT_TRUE(s.gridColours.empty());
    EXPECT_FALSE(s.flipX || s.flipY || s.exploded);
    ASSERT_EQ(s.positionTrack.count, 1);
    EXPECT_EQ(s.positionTrack.keys[0].frame, 0);
    EXPECT_FLOAT_EQ(s.positionTrack.keys[0].tangentScale, 0.5f);
    // The start position does not follow the 0.5 x 0.25 size: x stays 0.66665 and y 0.5.
    EXPECT_FLOAT_EQ(s.positionTrack.keys[0].value.x, 0.66665f);
    EXPECT_FLOAT_EQ(s.positionTrack.keys[0].value.y, 0.5f);
    EXPECT_FLOAT_EQ(s.positionTrack.keys[0].value.z, 0.0f);
    // Each corner colour track starts with one white key.
    for (const KeyTrack& c : s.cornerColours) {
        ASSERT_EQ(c.count, 1);
        EXPECT_TRUE(vec3Equal(c.keys[0].value, vec3Set(1, 1, 1)));
    }
    // No such material and an unknown env: no texture, modulated.
    EXPECT_EQ(SpriteList[1].texture, 0);
    // BLEND is not taken as an env here and falls back to GL_MODULATE; NOMAT names no material, so
    // texture is 0.
    EXPECT_EQ(SpriteList[1].textureEnv, GL_MODULATE);
    EXPECT_EQ(SpriteList[2].textureEnv, GL_REPLACE);
}

TEST_F(Definitions, GridHasOneWhiteRestingVertexPerColumnAndRow) {
    // FLAT has 0 columns, so it gets no grid even with 3 rows.
    load("[SPRITES]\r\nPARAM=G,LOGOMAT,MODULATE,1,1,4,3\r\nPARAM=FLAT,LOGOMAT,MODULATE,1,1,0,3\r\n");
    ASSERT_EQ(SpriteList.size(), 2u);
    const Sprite& s = SpriteList[0];
    EXPECT_EQ(s.gridColumns, 4);
    EXPECT_EQ(s.gridRows, 3);
    // 4 x 3 = 12 vertices: 4 colour floats each give 48, 2 texture coordinates each give 24, and
    // one Vec3 each for offsets and velocities gives 12.
    ASSERT_EQ(s.gridColours.size(), 48u);
    ASSERT_EQ(s.gridTexCoords.size(), 24u);
    ASSERT_EQ(s.gridOffsets.size(), 12u);
    ASSERT_EQ(s.gridVelocities.size(), 12u);
    for (float c : s.gridColours) EXPECT_EQ(c, 1.0f);
    for (float t : s.gridTexCoords) EXPECT_EQ(t, 0.0f);
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_TRUE(vec3Equal(s.gridOffsets[i], Vec3{}));
        EXPECT_TRUE(vec3Equal(s.gridVelocities[i], Vec3{}));
    }
    EXPECT_EQ(SpriteList[1].gridColumns, 0);
    EXPECT_TRUE(SpriteList[1].gridOffsets.empty());
}

TEST_F(Definitions, ShortAndLongMoveListsWithColoursAndInitialTables) {
    // FX gives only a size; ORANGE adds the colour values 1, 0.5 and 0.
    load("[MOVELISTS]\r\nPARAM=FX,FXMAT,128,128\r\nPARAM=ORANGE,FXMAT,32,16,1,0.5,0\r\n");
    ASSERT_EQ(MoveListTable.size(), 2u);
    const MoveList& fx = MoveListTable[0];
    EXPECT_EQ(fx.name, "FX");
    EXPECT_EQ(fx.width, 128u);
    EXPECT_EQ(fx.height, 128u);
    EXPECT_EQ(fx.texture, fxTexture);
    EXPECT_TRUE(fx.picture.empty());
    EXPECT_EQ(fx.pictureMode, int32_t(PictureMode::Solid));
    EXPECT_EQ(fx.rebuildPosition, 0);
    ASSERT_EQ(fx.frontImage.size(), 128u * 128u);
    // With no colour given, every pixel is opaque black.
    for (uint32_t p : fx.frontImage) ASSERT_EQ(p, 0xff000000u);
    for (uint32_t p : fx.backImage) ASSERT_EQ(p, 0xff000000u);
    // 0.5 x 255 = 127.5 rounds to the even 128.
    const MoveList& orange = MoveListTable[1];
    EXPECT_EQ(orange.width, 32u);
    EXPECT_EQ(orange.height, 16u);
    // Red sits in the low byte: R 1 gives ff, G 0.5 gives 0x80 and B 0 gives 00, which reads as
    // 0xff0080ff.
    for (uint32_t p : orange.frontImage) ASSERT_EQ(p, 0xff0080ffu);
    for (uint32_t p : orange.backImage) ASSERT_EQ(p, 0xff0080ffu);
    // The second pass is active, the first waits to be rebuilt.
    MoveList ref = referenceTables(32, 16);
    EXPECT_TRUE(sameTable(orange.moveTable, ref.moveTable));
    EXPECT_TRUE(sameTable(orange.nextMoveTable, ref.nextMoveTable));
    // The two tables differ, so the two comparisons above do tell the passes apart.
    EXPECT_FALSE(sameTable(orange.moveTable, orange.nextMoveTable));
    EXPECT_FLOAT_EQ(orange.rebuildRotation, 0.1f);
    EXPECT_FLOAT_EQ(orange.rebuildScaling, 0.5f);
    EXPECT_FALSE(orange.rebuildMode);
}

TEST_F(Definitions, PicturesAreSwappedToRgbWithTheirModes) {
    load("[MOVELISTS]\r\n"
         "PARAM=P1,FXMAT,64,64,PIC.PKI\r\n"
         "PARAM=P2,FXMAT,64,64,PIC.PKI,CHROMA\r\n"
         "PARAM=P3,FXMAT,64,64,0,0,0,PIC.PKI\r\n"
         "PARAM=P4,FXMAT,64,64,0,0,0,PIC.PKI,TRANS\r\n"
         "PARAM=P5,FXMAT,64,64,0,0,0,PIC.PKI,ADD\r\n"
         "PARAM=P6,FXMAT,64,64,0,0,0,PIC.PKI,SOLID\r\n"
         "PARAM=P7,FXMAT,64,64,0,0,0,PIC.PKI,WHAT\r\n");
    ASSERT_EQ(MoveListTable.size(), 7u);
    // The picture is named either as the fifth field or after three colour values; no mode word,
    // SOLID and the unknown WHAT give 0, CHROMA gives 1, TRANS 2 and ADD 3.
    const int32_t modes[7] = {0, 1, 0, 2, 3, 0, 0};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(MoveListTable[i].pictureMode, modes[i]) << MoveListTable[i].name;
        // The picture keeps the file's 16 x 8 size, not the list's 64 x 64.
        EXPECT_EQ(MoveListTable[i].pictureWidth, 16);
        EXPECT_EQ(MoveListTable[i].pictureHeight, 8);
    }
    // The decoder gives B, G, R, 0; the picture holds R, G, B, 0.
    std::vector<uint8_t> file = packedColourPicture(16, 8), decoded;
    ImageHeader header;
    std::string error;
    // The decoded buffer has 4 bytes per pixel; the loader swaps bytes 0 and 2 when it packs them.
    ASSERT_TRUE(imageDecode(file, header, decoded, true, error)) << error;
    const MoveList& m = MoveListTable[0];
    ASSERT_EQ(m.picture.size(), 128u);
    for (size_t i = 0; i < 128; ++i) {
        // Decoded byte 2 goes to the low byte, byte 1 to bits 8 to 15, byte 0 to bits 16 to 23 and
        // byte 3 to the top.
        uint32_t expected = uint32_t(decoded[i * 4 + 2]) | uint32_t(decoded[i * 4 + 1]) << 8 |
                            uint32_t(decoded[i * 4]) << 16 | uint32_t(decoded[i * 4 + 3]) << 24;
        ASSERT_EQ(m.picture[i], expected) << i;
    }
    // A large low byte on a left-half pixel confirms that red ends up in the low byte.
    EXPECT_GT(m.picture[0] & 0xff, 200u);  // the left half is red
    EXPECT_LT(m.picture[0] >> 16 & 0xff, 60u);
}

TEST_F(Definitions, BadSizesPicturesAndMaterialsAreMended) {
    // The 320-pixel width is over the 256 limit, and the grey file is refused for not having 24
    // bits.
    writeBytes(dir / "WIDE.PKI", packedColourPicture(320, 16));
    writeBytes(dir / "GREY.PKI", packedColourPicture(16, 16, true));
    testing::internal::CaptureStderr();
    load("[MOVELISTS]\r\n"
         "PARAM=BIG,FXMAT,300,512\r\n"
         "PARAM=TINY,FXMAT,1,-5\r\n"
         "PARAM=WIDEPIC,FXMAT,64,64,WIDE.PKI,ADD\r\n"
         "PARAM=GREYPIC,FXMAT,64,64,GREY.PKI\r\n"
         "PARAM=NOMAT,MISSING,8,8,1,1,1\r\n"
         "[SPRITES]\r\n"
         "PARAM=HUGE,LOGOMAT,MODULATE,1,1,5000,5000\r\n");
    std::string messages = testing::internal::GetCapturedStderr();
    ASSERT_EQ(MoveListTable.size(), 5u);
    // 300 x 512 is limited to 256 x 256, and the move table is sized to match.
    EXPECT_EQ(MoveListTable[0].width, 256u);
    EXPECT_EQ(MoveListTable[0].height, 256u);
    EXPECT_EQ(MoveListTable[0].moveTable.size(), 256u * 256u);
    // 1 x -5 is raised to 2 x 2.
    EXPECT_EQ(MoveListTable[1].width, 2u);
    EXPECT_EQ(MoveListTable[1].height, 2u);
    EXPECT_NE(messages.find("\"BIG\": 300 x 512 pixels"), std::string::npos) << messages;
    EXPECT_NE(messages.find("\"TINY\""), std::string::npos);
    // A refused picture leaves the picture empty and its width 0, but the list is still added.
    EXPECT_TRUE(MoveListTable[2].picture.empty());
    EXPECT_EQ(MoveListTable[2].pictureWidth, 0);
    EXPECT_NE(messages.find("320 x 16 pixels, larger than 256 x 256"), std::string::npos) << messages;
    EXPECT_TRUE(MoveListTable[3].picture.empty());
    EXPECT_NE(messages.find("not 24"), std::string::npos) << messages;
    // An unknown material gives texture 0, and the list is kept.
    EXPECT_EQ(MoveListTable[4].texture, 0);
    ASSERT_EQ(SpriteList.size(), 1u);
    // A 5000 x 5000 grid is refused: the sprite is kept without a grid.
    EXPECT_EQ(SpriteList[0].gridColumns, 0);
    EXPECT_TRUE(SpriteList[0].gridColours.empty());
    EXPECT_NE(messages.find("\"HUGE\""), std::string::npos);
    // Every cell of the limited tables samples inside the picture.
    for (const MoveList& m : MoveListTable)
        for (const MoveEntry& e : m.moveTable) {
            ASSERT_GE(e.row, 0);
            // The upper bound is (size - 1) * 128, so on the 2 x 2 list each row must be below
            // 128.
            ASSERT_LT(e.row, int32_t(m.height - 1) * 128);
            ASSERT_LT(e.column, int32_t(m.width - 1) * 128);
        }
}

TEST_F(Definitions, ShortLinesOtherKeysAndSectionsAreSkipped) {
    // Skipped lines: A has only 4 fields, OTHER is not PARAM, the MATERIALS section is ignored and
    // D is too short. E is kept despite its trailing text, and the last line shows that case and
    // spaces around fields are ignored.
    load("[SPRITES]\r\nPARAM=A,LOGOMAT,MODULATE,1\r\nOTHER=B,LOGOMAT,MODULATE,1,1\r\n"
         "[MATERIALS]\r\nPARAM=C,LOGOMAT,MODULATE,1,1\r\n"
         "[MOVELISTS]\r\nPARAM=D,FXMAT,8\r\nPARAM=E,FXMAT,8,8 // comment\r\n"
         "[SPRITES]\r\nparam = f , logomat , replace , 2 , 3\r\n");
    ASSERT_EQ(SpriteList.size(), 1u);
    EXPECT_EQ(SpriteList[0].name, "F");
    EXPECT_EQ(SpriteList[0].textureEnv, GL_REPLACE);
    EXPECT_FLOAT_EQ(SpriteList[0].height, 3.0f);
    ASSERT_EQ(MoveListTable.size(), 1u);
    EXPECT_EQ(MoveListTable[0].name, "E");
}

TEST_F(Definitions, MissingDefinitionFileAddsNothing) {
    testing::internal::CaptureStderr();
    // Stderr is captured only to keep the output quiet; loading the missing file must leave both
    // tables empty.
    loadSprites("scr\\nothing.ini");
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(SpriteList.empty());
    EXPECT_TRUE(MoveListTable.empty());
}

TEST_F(Definitions, NonNumbersEndTheProgramWithTheConversionMessage) {
    // EXPECT_EXIT runs load in a child process, which must exit with code 1 and print the quoted
    // field with the conversion message on stderr.
    EXPECT_EXIT(load("[SPRITES]\r\nPARAM=A,LOGOMAT,MODULATE,WIDE,1\r\n"), testing::ExitedWithCode(1),
                "\"WIDE\" is an invalid float");
    EXPECT_EXIT(load("[MOVELISTS]\r\nPARAM=A,FXMAT,64,TALL\r\n"), testing::ExitedWithCode(1),
                "\"TALL\" is an invalid integer");
}
