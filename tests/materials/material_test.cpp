// Materials: the MATERIALS section, texture upload and the toon ramp, read back from OpenGL.
#include <GL/freeglut.h>
#include <GL/glext.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "core/graphics.h"
#include "platform/display.h"
#include "test_support.h"
#include "textures/gen.h"
#include "textures/image_encode.h"
#include "textures/material.h"

namespace {
// Holds what inspect reads back for one texture level; rgba is width × height × 4 bytes, or empty
// when the level has no size.
struct TexInfo {
    GLint width = 0, height = 0, internal = 0, minFilter = 0, magFilter = 0, wrapS = 0, compressed = 0;
    std::vector<uint8_t> rgba;
};

// Binds the texture to GL_TEXTURE_2D and leaves it bound, so each call changes the current
// binding. Width, height, internal format and compression are read for the given level. The
// filters and wrap mode belong to the whole texture, so they are the same for every level.
TexInfo inspect(int32_t texture, int level = 0) {
    TexInfo t;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &t.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &t.height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_INTERNAL_FORMAT, &t.internal);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_ARB, &t.compressed);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &t.minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &t.magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &t.wrapS);
    // A level that does not exist reports zero width, so rgba stays empty; the tests that index
    // rgba assume the texture was made.
    if (t.width > 0 && t.height > 0) {
        t.rgba.resize(static_cast<size_t>(t.width) * t.height * 4);
        // Rows are packed with no padding, so they fill the buffer sized above exactly.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, t.rgba.data());
    }
    return t;
}

// Looks the name up in MaterialList by index. The pointer is null for an unknown name; otherwise
// it points into the vector, so it goes stale once the list is cleared or grows.
const Material* material(const char* name) {
    int32_t i = findMaterial(name);
    return i < 0 ? nullptr : &MaterialList[static_cast<size_t>(i)];
}

void writeFile(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before the caller's next step reads them.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A colour picture: red left half, blue right half; and a grey ramp mask.
std::vector<uint8_t> packedPicture(int w, int h, bool grey) {
    // Grey pictures take one byte per pixel and colour ones three. In a 64-wide picture, columns 0
    // to 31 are the left half and 32 to 63 the right.
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * (grey ? 1 : 3));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (grey) {
                px[y * w + x] = x < w / 2 ? 40 : 220;
            } else {
                uint8_t* p = &px[(y * w + x) * 3];
                p[0] = x < w / 2 ? 230 : 20;
                p[1] = 30;
                p[2] = x < w / 2 ? 20 : 230;
            }
        }
    ImageEncodeOptions o;
    // Quality 100 keeps the decoded values within the few units of tolerance the tests allow.
    o.quality = 100;
    o.grey = grey;
    std::vector<uint8_t> file;
    std::string error;
    // A failed encode is reported, but the test goes on with whatever the file holds.
    EXPECT_TRUE(imageEncode(px, w, h, grey ? 1 : 3, o, file, error)) << error;
    return file;
}
}  // namespace

class Materials : public ::testing::Test {
protected:
    std::filesystem::path oldDir;
    // Every test starts from the same state: a GL context, default launcher settings and fixed
    // capabilities, so the expected filters and wrap modes are known. A fresh temporary directory
    // is made current so the relative names in defs.ini resolve there.
    void SetUp() override {
        ensureGlWindow(800, 600);
        LauncherSettings = LauncherSettingsRecord{};
        GlCaps = GlCapsRecord{};
        GlCaps = GlCapsRecord{};
        GlCaps.maxTextureSize = 2048;
        GlCaps.minFilter = GL_LINEAR_MIPMAP_LINEAR;
        GlCaps.magFilter = GL_LINEAR;
        GlCaps.edgeClamp = true;
        MaterialList.clear();
        // Kept so TearDown can return to it; the next test makes its own directory.
        oldDir = std::filesystem::current_path();
        auto dir = makeTempDir("materials");
        std::filesystem::current_path(dir);
        // The GEN line reads this file of TexFileBytes zero bytes.
        writeFile(dir / "GEN.TEX", std::vector<uint8_t>(TexFileBytes, 0));
        writeFile(dir / "PIC.PKI", packedPicture(64, 32, false));
        writeFile(dir / "MASK.PKI", packedPicture(64, 32, true));
        writeFile(dir / "SMALL.PKI", packedPicture(32, 32, true));
        std::ofstream ini(dir / "defs.ini", std::ios::binary);
        // The lines cover what the tests check: a lower-case key and name, a line one field short
        // (SHORT), unknown keywords (INHERIT), a picture, a picture with a matching mask, and a
        // 64×32 picture with a 32×32 mask. A last line sits under another section and must not be
        // read as a material.
        ini << "[MATERIALS]\r\n"
               "param=sky,?,?,RGB,NORMAL,CLAMP,1,0,0\r\n"
               "PARAM=HALF,?,64,RGBA,NEAREST,REPEAT,0.5,0,0\r\n"
               "PARAM=SHORT,?,64,RGBA,NEAREST,REPEAT,0.5,0\r\n"
               "PARAM=GEN,GEN.TEX,32,RGB,MIP,CLAMP,1,1,0   // inverted black\r\n"
               "PARAM=INHERIT,?,16,WHAT,EVER,NOPE,1,0,0\r\n"
               "PARAM=PIC,PIC.PKI,?,RGB,NORMAL,REPEAT,1,0,0\r\n"
               "PARAM=MASKED,PIC.PKI,MASK.PKI,RGBA,NORMAL,REPEAT,1,0,0\r\n"
               "PARAM=BADMASK,PIC.PKI,SMALL.PKI,RGBA,NORMAL,REPEAT,1,0,0\r\n"
               "[SPRITES]\r\n"
               "PARAM=ELSEWHERE,?,64,RGBA,NEAREST,REPEAT,1,0,0\r\n";
    }
    // Restores the working directory and empties the list, so no materials carry over to other
    // tests.
    void TearDown() override {
        std::filesystem::current_path(oldDir);
        MaterialList.clear();
    }
};

TEST_F(Materials, SectionBuildsEveryKindInOrder) {
    // Windowed with a 256 limit, so "?" sizes resolve to 256 and no upload exceeds that.
    LauncherSettings.windowed = true;
    GlCaps.maxTextureSize = 256;
    // Standard error is captured so the BADMASK message can be checked after loading.
    testing::internal::CaptureStderr();
    loadMaterials("defs.ini", 800, 600);
    std::string err = testing::internal::GetCapturedStderr();
    std::vector<std::string> names;
    for (const auto& m : MaterialList) names.push_back(m.name);
    // SHORT and ELSEWHERE are absent and the rest keep file order; "sky" comes back as "SKY".
    EXPECT_EQ(names, (std::vector<std::string>{"SKY", "HALF", "GEN", "INHERIT", "PIC", "MASKED", "BADMASK"}));

    // "?" in a window: the largest texture.
    TexInfo sky = inspect(material("SKY")->texture);
    EXPECT_EQ(sky.width, 256);
    EXPECT_EQ(sky.height, 256);
    EXPECT_EQ(sky.wrapS, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(sky.minFilter, GL_LINEAR);
    EXPECT_FALSE(material("SKY")->hasAlpha);
    // The first texel is black with full alpha, the alpha coming from an RGB texture read back as
    // RGBA.
    EXPECT_EQ(sky.rgba[0], 0);
    EXPECT_EQ(sky.rgba[3], 255);

    TexInfo half = inspect(material("HALF")->texture);
    EXPECT_TRUE(material("HALF")->hasAlpha);
    EXPECT_EQ(half.rgba[3], 128);  // 0.5 x 255 = 127.5 goes to the even 128
    EXPECT_EQ(half.minFilter, GL_NEAREST);
    EXPECT_EQ(half.magFilter, GL_NEAREST);
    EXPECT_EQ(half.wrapS, GL_REPEAT);

    TexInfo gen = inspect(material("GEN")->texture);
    EXPECT_EQ(gen.width, 32);
    // MIP takes the capability filters set in SetUp.
    EXPECT_EQ(gen.minFilter, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(gen.magFilter, GL_LINEAR);
    EXPECT_EQ(gen.rgba[0], 255);  // inverted black
    // Level 1 of a 32-wide texture is 16 wide, and it exists only if mipmaps were built.
    EXPECT_EQ(inspect(material("GEN")->texture, 1).width, 16);  // mipmaps made

    // Unknown keywords keep the previous line's choices.
    TexInfo inherit = inspect(material("INHERIT")->texture);
    // INHERIT follows GEN in the section, so it gets GEN's mipmap filter and clamp.
    EXPECT_EQ(inherit.minFilter, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(inherit.wrapS, GL_CLAMP_TO_EDGE);

    TexInfo pic = inspect(material("PIC")->texture);
    ASSERT_EQ(pic.width, 64);
    ASSERT_EQ(pic.height, 32);
    // Texel (8, 16) lies in the red left half and (56, 16) in the blue right half. Each texel is 4
    // bytes, so the offset is (row × 64 + column) × 4. The tolerances below allow for lossy
    // encoding.
    const uint8_t* left = &pic.rgba[(16 * 64 + 8) * 4];
    const uint8_t* right = &pic.rgba[(16 * 64 + 56) * 4];
    EXPECT_NEAR(left[0], 230, 6);
    EXPECT_NEAR(left[2], 20, 6);
    EXPECT_NEAR(right[0], 20, 6);
    EXPECT_NEAR(right[2], 230, 6);
    EXPECT_EQ(left[3], 255);

    TexInfo masked = inspect(material("MASKED")->texture);
    EXPECT_TRUE(material("MASKED")->hasAlpha);
    // Alpha comes from the mask's grey values 40 and 220 at the same texels, while the colour
    // still comes from the picture.
    EXPECT_NEAR(masked.rgba[(16 * 64 + 8) * 4 + 3], 40, 4);
    EXPECT_NEAR(masked.rgba[(16 * 64 + 56) * 4 + 3], 220, 4);
    EXPECT_NEAR(masked.rgba[(16 * 64 + 8) * 4], 230, 6);

    // A mask of another size is refused with a message; the picture stays opaque.
    TexInfo bad = inspect(material("BADMASK")->texture);
    EXPECT_EQ(bad.rgba[3], 255);
    EXPECT_NE(err.find("SMALL.PKI"), std::string::npos);
}

// Pixels made ahead (start-up makes them before the display exists) give the same
// textures as pixels made during loading; they are used even when the files have
// gone since, and a line that changed since is made afresh.
TEST_F(Materials, PixelsMadeAheadUploadAsMadeDuringLoading) {
    LauncherSettings.windowed = true;
    GlCaps.maxTextureSize = 256;
    testing::internal::CaptureStderr();
    // This first load, made from the files, is the reference for the second.
    loadMaterials("defs.ini", 800, 600);
    std::vector<TexInfo> direct;
    for (const auto& m : MaterialList) direct.push_back(inspect(m.texture));
    const std::vector<Material> directList = MaterialList;
    MaterialList.clear();

    // Pixels are made from the section's files ahead of loading.
    std::vector<MaterialPixels> prepared = prepareMaterialPixels("defs.ini");
    std::filesystem::remove("PIC.PKI");  // only the prepared pixels still have it
    // The prepared pixels are handed over by move, so the vector is not used again.
    loadMaterials("defs.ini", 800, 600, std::move(prepared));
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(MaterialList.size(), directList.size());
    // Each material must match its directly loaded counterpart in name, alpha, width, min filter
    // and every texel.
    for (size_t i = 0; i < MaterialList.size(); ++i) {
        TexInfo t = inspect(MaterialList[i].texture);
        EXPECT_EQ(MaterialList[i].name, directList[i].name);
        EXPECT_EQ(MaterialList[i].hasAlpha, directList[i].hasAlpha) << MaterialList[i].name;
        EXPECT_EQ(t.width, direct[i].width) << MaterialList[i].name;
        EXPECT_EQ(t.minFilter, direct[i].minFilter) << MaterialList[i].name;
        EXPECT_TRUE(t.rgba == direct[i].rgba) << MaterialList[i].name;
    }

    // Pixels made for another line are not taken for this one.
    MaterialPixels other;
    // Same name as the PIC line but a different file, so the line text differs and these 2×2
    // pixels of value 9 must not be used.
    other.line = "PARAM=PIC,OTHER.PKI,?,RGB,NORMAL,REPEAT,1,0,0";
    other.rgba.assign(4 * 4, 9);
    other.width = other.height = 2;
    MaterialList.clear();
    testing::internal::CaptureStderr();
    loadMaterials("defs.ini", 800, 600, {other});
    const std::string err = testing::internal::GetCapturedStderr();
    // PIC is rebuilt from its file, which was removed above, so the loader names it in its error
    // output.
    EXPECT_NE(err.find("PIC.PKI"), std::string::npos);  // made afresh: the file is gone
    // GEN, which has no prepared pixels, still loads normally.
    EXPECT_EQ(inspect(material("GEN")->texture).width, 32);
}

TEST_F(Materials, EmptyTextureInFullScreenFollowsTheWindow) {
    // In full screen, "?" sizes follow the 800×600 window, within the 2048 limit from SetUp.
    LauncherSettings.windowed = false;
    loadMaterials("defs.ini", 800, 600);
    TexInfo sky = inspect(material("SKY")->texture);
    EXPECT_EQ(sky.width, 1024);  // 256, 512, 1024 >= 800
    EXPECT_EQ(sky.height, 1024);  // 128 .. 1024 >= 600
    MaterialList.clear();
    // A lower limit caps both sides at that limit.
    GlCaps.maxTextureSize = 512;
    loadMaterials("defs.ini", 800, 600);
    sky = inspect(material("SKY")->texture);
    EXPECT_EQ(sky.width, 512);
    EXPECT_EQ(sky.height, 512);
}

TEST_F(Materials, UploadLimitsSizeAndChoosesFormats) {
    // A 512×256 picture against a 256 limit comes back 256×256. Every byte is 100, so the scaled
    // texels are still 100.
    GlCaps.maxTextureSize = 256;
    std::vector<uint8_t> px(512 * 256 * 3, 100);
    TexInfo t = inspect(uploadTexture(px.data(), 512, 256, GL_RGB, GL_LINEAR, GL_REPEAT, 255, true, false, false));
    EXPECT_EQ(t.width, 256);
    EXPECT_EQ(t.height, 256);
    EXPECT_EQ(t.rgba[0], 100);
    EXPECT_EQ(px[0], 100);  // the caller's pixels stay as they were

    // Each case gives a format, a depth setting and a compression flag, with the internal format
    // OpenGL then reports. A sized format such as GL_RGBA4 is kept, and Default keeps the format
    // given.
    struct Case {
        GLenum format;
        TextureDepth depth;
        bool compression;
        GLint internal;
    } cases[] = {{GL_RGB, TextureDepth::Bits16, false, GL_RGB4},
                 {GL_RGBA, TextureDepth::Bits32, false, GL_RGBA8},
                 {GL_RGBA4, TextureDepth::Bits32, false, GL_RGBA4},
                 {GL_RGB, TextureDepth::Default, false, GL_RGB}};
    for (auto c : cases) {
        LauncherSettings.textureDepth = c.depth;
        GlCaps.textureCompression = c.compression;
        TexInfo f = inspect(uploadTexture(px.data(), 8, 8, c.format, GL_NEAREST, GL_REPEAT, 255, true, false, true));
        EXPECT_EQ(f.internal, c.internal) << c.format << " depth " << int(c.depth);
    }
    // Compression wins over the 16-bit choice.
    LauncherSettings.textureDepth = TextureDepth::Bits16;
    GlCaps.textureCompression = true;
    // An 8×8 RGB picture with compression on and 16-bit depth must come back compressed.
    TexInfo c = inspect(uploadTexture(px.data(), 8, 8, GL_RGB, GL_NEAREST, GL_REPEAT, 255, true, false, true));
    EXPECT_TRUE(c.compressed);
}

// Every texel of a one-colour texture is that colour, whether the driver fills it or
// it is filled in bands of rows (heights that are no whole number of bands included).
TEST_F(Materials, SolidTexturesAreOneColourEverywhere) {
    // driverFill makes the fill use glClearTexImage; otherwise the texture is filled in bands of
    // rows. expectWidth and expectHeight are what OpenGL reports after the 2048 limit from SetUp,
    // so 4097 rows become 2048.
    struct Case {
        bool driverFill;
        int32_t width, height;
        GLenum minFilter;
        uint8_t colour[4];
        int32_t expectWidth, expectHeight;
    } cases[] = {{true, 2048, 100, GL_NEAREST, {0, 0, 0, 255}, 2048, 100},
                 {false, 2048, 100, GL_NEAREST, {0, 0, 0, 255}, 2048, 100},
                 {false, 64, 4097, GL_LINEAR, {255, 255, 255, 128}, 64, 2048},  // cut to the limit
                 {true, 16, 8, GL_LINEAR, {10, 20, 30, 40}, 16, 8},
                 {false, 32, 32, GL_LINEAR_MIPMAP_LINEAR, {255, 255, 255, 0}, 32, 32}};
    for (const auto& c : cases) {
        // A null pointer forces the band path. Driver-fill cases are skipped when the driver has
        // no glClearTexImage.
        GlCaps.clearTexImage =
            c.driverFill ? reinterpret_cast<ClearTexImageFn>(getProcAddress("glClearTexImage")) : nullptr;
        if (c.driverFill && !GlCaps.clearTexImage) continue;  // a driver without the fill
        // Whatever the texture names held before must not show through.
        std::vector<uint8_t> junk(static_cast<size_t>(c.width) * c.height * 4, 77);
        // The junk texture is capped at 2048 so it can be made. It is then deleted, freeing its
        // name for the solid texture that follows.
        GLuint old = static_cast<GLuint>(uploadTexture(junk.data(), std::min(c.width, 2048),
                                                       std::min(c.height, 2048), GL_RGBA, GL_NEAREST, GL_REPEAT,
                                                       77, false, false, false));
        glDeleteTextures(1, &old);
        // GL_CLAMP is asked for, but with edgeClamp set the texture reports GL_CLAMP_TO_EDGE.
        TexInfo t = inspect(uploadSolidTexture(c.colour, c.width, c.height, GL_RGBA, c.minFilter, GL_CLAMP, false));
        ASSERT_EQ(t.width, c.expectWidth);
        ASSERT_EQ(t.height, c.expectHeight);
        EXPECT_EQ(t.minFilter, static_cast<GLint>(c.minFilter));
        EXPECT_EQ(t.wrapS, GL_CLAMP_TO_EDGE);
        size_t wrong = 0;
        // Byte i of the read-back must equal colour component i % 4, so any stray texel is
        // counted.
        for (size_t i = 0; i < t.rgba.size(); ++i) wrong += t.rgba[i] != c.colour[i % 4];
        EXPECT_EQ(wrong, 0u) << c.width << "x" << c.height << (c.driverFill ? " driver fill" : " bands");
    }
    // Cleared so later tests do not use the driver fill.
    GlCaps.clearTexImage = nullptr;
}

TEST(ToonRamp, FourBandsOfTheGivenColour) {
    // ToonRamp does not use the Materials fixture, so it makes its own context and sets edge
    // clamping itself.
    ensureGlWindow(800, 600);
    GlCaps.edgeClamp = true;
    // The ramp is a 1D texture of 64 texels, read back as RGBA bytes.
    GLuint tex = static_cast<GLuint>(makeToonRamp(1.0f, 0.5f, 0.2f));
    std::vector<uint8_t> t(64 * 4);
    glBindTexture(GL_TEXTURE_1D, tex);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_1D, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.data());
    // Each case checks a texel at a band's edge. Texels 0 to 15 are black; the bands 16 to 31, 32
    // to 55 and 56 to 63 each hold the colour (1, 0.5, 0.2) scaled by one factor, e.g. 230, 115,
    // 46.
    struct Case {
        int i;
        uint8_t r, g, b;
    } cases[] = {{0, 0, 0, 0}, {15, 0, 0, 0}, {16, 100, 50, 20}, {31, 100, 50, 20},
                 {32, 230, 115, 46}, {55, 230, 115, 46}, {56, 255, 127, 51}, {63, 255, 127, 51}};
    for (auto c : cases) {
        EXPECT_EQ(t[4 * c.i], c.r) << c.i;
        EXPECT_EQ(t[4 * c.i + 1], c.g) << c.i;
        EXPECT_EQ(t[4 * c.i + 2], c.b) << c.i;
        EXPECT_EQ(t[4 * c.i + 3], 255);
    }
    GLint wrap;
    glGetTexParameteriv(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, &wrap);
    // The ramp clamps at its ends, so lookups past 0 or 1 stay on the first or last band.
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
}
