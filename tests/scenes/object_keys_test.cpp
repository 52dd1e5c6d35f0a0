// [OBJS] keys: each key's effect on the selected objects, texture coordinates for
// screen-sized textures, toon ramps and bump pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "scene_fixture.h"
#include "test_support.h"
#include "textures/image_encode.h"

using namespace scenefix;

namespace {

class ObjectKeys : public ::testing::Test {
protected:
    void SetUp() override {
        standardMaterials();
        models().clear();
        Scene s;
        s.objects = {object("BOX"), object("OTHER")};
        models()["BOX.3DS"] = s;
        LauncherSettings = LauncherSettingsRecord{};
        GlCaps = GlCapsRecord{};
    }

    // The selected object after `lines` in an [OBJS] section that selects BOX.
    const Object& run(const std::string& lines) {
        ParseRun r = parse("[3DS]\nSCENENAME=BOX.3DS\n[OBJS]\nCURRENTOBJ=BOX\n" + lines + "\n");
        EXPECT_TRUE(r.result.ok) << r.result.error;
        messages = r.messages;
        EXPECT_EQ(objectNamed("OTHER").surface[0], 1.0f);  // never selected
        return objectNamed("BOX");
    }
    std::string messages;
};

}  // namespace

TEST_F(ObjectKeys, EachKeySetsItsFields) {
    const struct {
        const char* lines;
        std::function<void(const Object&)> check;
    } cases[] = {
        {"SHADOW=1", [](const Object& o) { EXPECT_TRUE(o.castsShadow); }},
        {"COPY=2,0.5",
         [](const Object& o) {
             EXPECT_EQ(o.copyCount, (std::array<float, 3>{2, 0, 0}));
             EXPECT_EQ(o.copySpacing, (std::array<float, 3>{1.5f, 0, 0}));
         }},
        {"COPY=2,0.5,3,1,4,2,0.25",
         [](const Object& o) {
             EXPECT_EQ(o.copyCount, (std::array<float, 3>{2, 3, 4}));
             EXPECT_EQ(o.copySpacing, (std::array<float, 3>{1.5f, 2, 3}));
             EXPECT_FLOAT_EQ(o.copyTextureScale, 0.25f);
         }},
        {"COPY=2", [](const Object& o) { EXPECT_EQ(o.copyCount[0], 0.0f); }},
        {"BLENDFUNC=DSTC,ONEM",
         [](const Object& o) {
             EXPECT_TRUE(o.blended);
             EXPECT_EQ(o.blendSrc, GLenum(GL_DST_COLOR));
             EXPECT_EQ(o.blendDst, GLenum(GL_ONE_MINUS_SRC_ALPHA));
         }},
        {"BLENDFUNC=WHAT,SRCC",
         [](const Object& o) {
             EXPECT_EQ(o.blendSrc, GLenum(GL_SRC_ALPHA));
             EXPECT_EQ(o.blendDst, GLenum(GL_SRC_COLOR));
         }},
        {"FLEX=NONE\nFLEX=BBOX",
         [](const Object& o) {
             EXPECT_FALSE(o.flex);
             EXPECT_TRUE(o.flexSettings.noCollision);  // BBOX does not clear it
             EXPECT_TRUE(o.flexSettings.boxCollider);
         }},
        {"FLEX=VERTEX", [](const Object& o) { EXPECT_FALSE(o.flexSettings.boxCollider); }},
        {"TEXTUREMAP=GLASS,REPLACE",
         [](const Object& o) {
             EXPECT_TRUE(o.textured);
             EXPECT_EQ(o.texture, 12u);
             EXPECT_TRUE(o.blended);  // the material's alpha
             EXPECT_EQ(o.textureEnv, GLenum(GL_REPLACE));
         }},
        {"TEXTUREMAP=GLASS,REPLACE\nTEXTUREMAP=NOTHING,WHATEVER",
         [](const Object& o) {
             EXPECT_EQ(o.texture, 12u);  // no such material: unchanged
             EXPECT_EQ(o.textureEnv, GLenum(GL_REPLACE));
         }},
        {"TEXTUREMAP=GLASS,REPLACE\nTEXTUREMAP=STONE", [](const Object& o) { EXPECT_EQ(o.textureEnv, GLenum(GL_MODULATE)); }},
        {"TEXTUREMAP", [](const Object& o) { EXPECT_FALSE(o.textured); }},
        {"REFRACTMAP=STONE,0.05",
         [](const Object& o) {
             EXPECT_TRUE(o.refractMapped);
             EXPECT_EQ(o.refractTexture, 11u);
             EXPECT_FLOAT_EQ(o.refractOffset, 0.05f);
             EXPECT_EQ(o.refractTextureEnv, GLenum(GL_REPLACE));
         }},
        {"REFRACTMAP=STONE,0.05,MODULATE", [](const Object& o) { EXPECT_EQ(o.refractTextureEnv, GLenum(GL_MODULATE)); }},
        {"FURMAP=GLASS,12.5,1.1,0.2,30,1,2,3",
         [](const Object& o) {
             EXPECT_TRUE(o.furMapped);
             EXPECT_EQ(o.furTexture, 12u);
             EXPECT_EQ(o.furLayers, 12);  // halves to the even neighbour
             EXPECT_FLOAT_EQ(o.furLength, 1.1f);
             EXPECT_FLOAT_EQ(o.furTipAlpha, 0.2f);
             EXPECT_FLOAT_EQ(o.furLaxity, 30.0f);
             EXPECT_TRUE(vec3Equal(o.furDisplacement, v3(0.5f, 1.0f, 1.5f)));
             EXPECT_EQ(o.furTextureEnv, GLenum(GL_MODULATE));
             EXPECT_TRUE(o.furHistory.empty());  // not a soft body
         }},
        {"GLOSSMAP=STONE,REPLACE",
         [](const Object& o) {
             EXPECT_TRUE(o.glossMapped);
             EXPECT_EQ(o.glossTexture, 11u);
             EXPECT_EQ(o.glossTextureEnv, GLenum(GL_REPLACE));
         }},
        {"ENVMAP=STONE",
         [](const Object& o) {
             EXPECT_TRUE(o.envMapped);
             EXPECT_EQ(o.envTexture, 11u);
             EXPECT_EQ(o.envLinear, 0);
         }},
        {"ENVMAP=STONE,LINEAR,1,2,3,4,5,6",
         [](const Object& o) {
             EXPECT_EQ(o.envLinear, 1);
             EXPECT_EQ(o.envPlaneS, (std::array<float, 4>{1, 2, 3, 0}));
             EXPECT_EQ(o.envPlaneT, (std::array<float, 4>{4, 5, 6, 0}));
         }},
        {"ENVMAP=STONE,PLANAR,1,2,3,4,5,6", [](const Object& o) { EXPECT_EQ(o.envLinear, 0); }},
        {"SILHOUETTE=3",
         [](const Object& o) {
             EXPECT_EQ(o.silhouetteWidth, 3);
             EXPECT_FALSE(o.silhouetteSmooth);
         }},
        {"SILHOUETTE=2,1", [](const Object& o) { EXPECT_TRUE(o.silhouetteSmooth); }},
        {"VERTEXFX=3",
         [](const Object& o) {
             EXPECT_EQ(o.frameCount, 3);
             EXPECT_EQ(o.vertexFrames.size(), 3u);
             EXPECT_EQ(o.normalFrames.size(), 3u);
             EXPECT_EQ(o.vertexFrames[2].size(), 3u);
         }},
        {"VERTEXFX=0\nVERTEXFX=-4", [](const Object& o) { EXPECT_EQ(o.frameCount, 0); }},
        // More than the 50 slots: the line is refused whole.
        {"VERTEXFX=45\nVERTEXFX=6",
         [](const Object& o) {
             EXPECT_EQ(o.frameCount, 45);
             EXPECT_EQ(o.vertexFrames.size(), 45u);
         }},
        {"BUMPMAP=STONE,GLASS",
         [](const Object& o) {
             EXPECT_TRUE(o.bumpMapped);
             EXPECT_EQ(o.bumpTexture, 11u);
             EXPECT_EQ(o.bumpTexture2, 12u);
             EXPECT_EQ(o.bumpTextureEnv, GLenum(GL_REPLACE));
             EXPECT_EQ(o.texCoords2.size(), 6u);  // set up: second coordinates and tangents
             EXPECT_EQ(o.sTangents.size(), 3u);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        c.check(run(c.lines));
    }
    run("VERTEXFX=45\nVERTEXFX=6");
    EXPECT_NE(messages.find(": VERTEXFX: object \"BOX\": 6 more vertex frames refused: it holds 45"), std::string::npos)
        << messages;
}

TEST_F(ObjectKeys, ToonAndTextureMapsExcludeEachOther) {
    const Object& toon = run("BUMPMAP=STONE,GLASS\nTOON=1,0.5,0.25,DSTC,SRCC");
    EXPECT_TRUE(toon.toon);
    EXPECT_FALSE(toon.textured);
    EXPECT_FALSE(toon.bumpMapped);
    ASSERT_EQ(toonCalls().size(), 1u);
    EXPECT_FLOAT_EQ(toonCalls()[0].g, 0.5f);
    EXPECT_EQ(toon.toonRamp, 901u);
    EXPECT_EQ(toon.toonBlendSrc, GLenum(GL_DST_COLOR));
    EXPECT_EQ(toon.toonBlendDst, GLenum(GL_SRC_COLOR));
    for (size_t i = 1; i < toon.texCoords.size(); i += 2) EXPECT_EQ(toon.texCoords[i], 0.0f);
    EXPECT_EQ(toon.texCoords[0], 0.5f);
    EXPECT_TRUE(toon.texCoords2.empty());  // no longer bump-mapped at set-up

    const Object& textured = run("TOON=1,1,1\nTEXTUREMAP=STONE");
    EXPECT_FALSE(textured.toon);
    EXPECT_TRUE(textured.textured);
}

// Coordinates of an object showing a screen grab cover the window's part of the
// grab texture: the largest texture in a window, powers of two from 256 x 128 in full screen.
TEST_F(ObjectKeys, ScreenTexturesScaleTheCoordinates) {
    const struct {
        bool windowed;
        int32_t maxTexture, width, height;
        float u, v;
    } cases[] = {
        {true, 1024, 640, 480, 0.5f * 2 * 640 / 1024, 0.5f * 3 * 480 / 1024},
        {false, 1024, 640, 480, 0.5f * 2 * 640 / 1024, 0.5f * 3 * 480 / 512},
        {false, 1024, 200, 100, 0.5f * 2 * 200 / 256, 0.5f * 3 * 100 / 128},
        {false, 512, 800, 600, 0.5f * 2 * 800 / 512, 0.5f * 3 * 600 / 512},
        // No GL context told the size: the engine's cap.
        {true, 0, 800, 600, 0.5f * 2 * 800 / 2048, 0.5f * 3 * 600 / 2048},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        LauncherSettings.windowed = c.windowed;
        GlCaps.maxTextureSize = c.maxTexture;
        parse("[3DS]\nSCENENAME=BOX.3DS\n[OBJS]\nCURRENTOBJ=BOX\nTEXTUREMAP=STONE,MODULATE,2,3\n", c.width, c.height);
        const Object& o = objectNamed("BOX");
        EXPECT_FLOAT_EQ(o.texCoords[0], c.u);
        EXPECT_FLOAT_EQ(o.texCoords[1], c.v);
    }
}

// Bump pictures: 24-bit ones with red and blue swapped, 8-bit ones widened to four
// bytes first; sides that are no powers of two or larger than the bump texture refused.
TEST_F(ObjectKeys, BumpPicturesAreWidenedSwappedAndChecked) {
    auto dir = makeTempDir("bump");
    auto write = [&](const char* name, int w, int h, int channels) {
        std::vector<uint8_t> pixels(size_t(w * h * channels));
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(channels == 1 ? 200 : (i % 3 == 0 ? 250 : 10));
        std::vector<uint8_t> file;
        std::string error;
        ImageEncodeOptions options;
        options.quality = 100;
        options.grey = channels == 1;
        ASSERT_TRUE(imageEncode(pixels, w, h, channels, options, file, error)) << error;
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    };
    write("RED.PK", 16, 16, 3);
    write("GREY.PK", 32, 16, 1);
    write("ODD.PK", 24, 16, 3);
    write("BIG.PK", 128, 64, 3);
    auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);

    const Object& red = run("BUMPMAP=STONE,GLASS,RED.PK");
    ASSERT_EQ(red.bumpPictureWidth, 16);
    ASSERT_EQ(red.bumpPicture.size(), 16u * 16 * 4);
    EXPECT_GT(red.bumpPicture[0], 200);  // red first after the swap
    EXPECT_LT(red.bumpPicture[2], 60);

    const Object& grey = run("BUMPMAP=STONE,GLASS,GREY.PK");
    ASSERT_EQ(grey.bumpPicture.size(), 32u * 16 * 4);
    for (size_t i = 0; i < grey.bumpPicture.size(); i += 4) {
        EXPECT_NEAR(grey.bumpPicture[i], 200, 2);
        EXPECT_EQ(grey.bumpPicture[i], grey.bumpPicture[i + 2]);
    }

    const struct {
        const char* line;
        const char* says;
    } refused[] = {
        {"BUMPMAP=STONE,GLASS,ODD.PK",
         ": BUMPMAP: object \"BOX\": bump picture of 24 x 16 has sides that are not powers of two; it is not animated"},
        {"BUMPMAP=STONE,GLASS,BIG.PK",
         ": BUMPMAP: object \"BOX\": bump picture of 128 x 64 is larger than the bump texture (64 x 64); it is not "
         "animated"},
        {"BUMPMAP=MISSING,GLASS,RED.PK",
         ": BUMPMAP: object \"BOX\": bump picture of 16 x 16 has no bump texture to go into; it is not animated"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.line);
        const Object& o = run(r.line);
        EXPECT_TRUE(o.bumpPicture.empty());
        EXPECT_EQ(o.bumpPictureWidth, 0);
        EXPECT_TRUE(o.bumpMapped);
        EXPECT_NE(messages.find(r.says), std::string::npos) << messages;
    }
    std::filesystem::current_path(previous);
}
