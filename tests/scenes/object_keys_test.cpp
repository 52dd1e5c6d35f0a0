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

// Each run parses a fresh definition. The reference it returns points into SceneList, which the
// next parse clears. So a returned object may be used only until the next run call.
class ObjectKeys : public ::testing::Test {
protected:
    // Resets the globals that parse itself leaves alone: the materials, the model table, the
    // launcher settings and the GL caps. A test that changes the window mode or texture cap then
    // cannot leak into the next.
    void SetUp() override {
        standardMaterials();
        models().clear();
        Scene s;
        s.objects = {object("BOX"), object("OTHER")};
        // OTHER does not contain "BOX", so the CURRENTOBJ=BOX pattern never selects it. It serves
        // as the control object in run.
        models()["BOX.3DS"] = s;
        LauncherSettings = LauncherSettingsRecord{};
        GlCaps = GlCapsRecord{};
    }

    // The selected object after `lines` in an [OBJS] section that selects BOX.
    const Object& run(const std::string& lines) {
        // Every run starts with the same header. That header loads BOX.3DS and selects BOX before
        // the lines under test.
        ParseRun r = parse("[3DS]\nSCENENAME=BOX.3DS\n[OBJS]\nCURRENTOBJ=BOX\n" + lines + "\n");
        EXPECT_TRUE(r.result.ok) << r.result.error;
        messages = r.messages;
        // 1.0 is the default of surface[0]. Any key that touched objects it was not meant to
        // select would change it.
        EXPECT_EQ(objectNamed("OTHER").effects.surface[0], 1.0f);  // never selected
        return objectNamed("BOX");
    }
    // Standard error of the latest run only. A check on messages must follow the run that produced
    // them.
    std::string messages;
};

}  // namespace

TEST_F(ObjectKeys, EachKeySetsItsFields) {
    const struct {
        const char* lines;
        std::function<void(const Object&)> check;
    } cases[] = {
        {"SHADOW=1", [](const Object& o) { EXPECT_TRUE(o.effects.castsShadow); }},
        {"COPY=2,0.5",
         [](const Object& o) {
             EXPECT_EQ(o.effects.copies.count, (std::array<float, 3>{2, 0, 0}));
             // The expected spacing is each given gap plus one: 0.5 becomes 1.5 here. In the next
             // case 1 becomes 2 and 2 becomes 3.
             EXPECT_EQ(o.effects.copies.spacing, (std::array<float, 3>{1.5f, 0, 0}));
         }},
        {"COPY=2,0.5,3,1,4,2,0.25",
         [](const Object& o) {
             EXPECT_EQ(o.effects.copies.count, (std::array<float, 3>{2, 3, 4}));
             EXPECT_EQ(o.effects.copies.spacing, (std::array<float, 3>{1.5f, 2, 3}));
             EXPECT_FLOAT_EQ(o.effects.copies.textureScale, 0.25f);
         }},
        {"COPY=2", [](const Object& o) { EXPECT_EQ(o.effects.copies.count[0], 0.0f); }},
        {"BLENDFUNC=DSTC,ONEM",
         [](const Object& o) {
             EXPECT_TRUE(o.effects.blend.on);
             EXPECT_EQ(o.effects.blend.src, GLenum(GL_DST_COLOR));
             EXPECT_EQ(o.effects.blend.dst, GLenum(GL_ONE_MINUS_SRC_ALPHA));
         }},
        {"BLENDFUNC=WHAT,SRCC",
         [](const Object& o) {
             // The unknown word WHAT yields GL_SRC_ALPHA for the source. The second word is still
             // read.
             EXPECT_EQ(o.effects.blend.src, GLenum(GL_SRC_ALPHA));
             EXPECT_EQ(o.effects.blend.dst, GLenum(GL_SRC_COLOR));
         }},
        {"FLEX=NONE\nFLEX=BBOX",
         [](const Object& o) {
             EXPECT_FALSE(o.effects.flex.on);
             // NONE sets noCollision, and the later BBOX line leaves it set while turning
             // boxCollider on.
             EXPECT_TRUE(o.effects.flex.noCollision);  // BBOX does not clear it
             EXPECT_TRUE(o.effects.flex.boxCollider);
         }},
        {"FLEX=VERTEX", [](const Object& o) { EXPECT_FALSE(o.effects.flex.boxCollider); }},
        {"TEXTUREMAP=GLASS,REPLACE",
         [](const Object& o) {
             EXPECT_TRUE(o.effects.textureMap.on);
             // GLASS is texture 12 in standardMaterials. It is the material with alpha, which is
             // why blending is turned on.
             EXPECT_EQ(o.effects.textureMap.texture, 12u);
             EXPECT_TRUE(o.effects.blend.on);  // the material's alpha
             EXPECT_EQ(o.effects.textureMap.env, GLenum(GL_REPLACE));
         }},
        {"TEXTUREMAP=GLASS,REPLACE\nTEXTUREMAP=NOTHING,WHATEVER",
         [](const Object& o) {
             EXPECT_EQ(o.effects.textureMap.texture, 12u);  // no such material: unchanged
             EXPECT_EQ(o.effects.textureMap.env, GLenum(GL_REPLACE));
         }},
        {"TEXTUREMAP=GLASS,REPLACE\nTEXTUREMAP=STONE", [](const Object& o) { EXPECT_EQ(o.effects.textureMap.env, GLenum(GL_MODULATE)); }},
        {"TEXTUREMAP", [](const Object& o) { EXPECT_FALSE(o.effects.textureMap.on); }},
        {"REFRACTMAP=STONE,0.05",
         [](const Object& o) {
             EXPECT_TRUE(o.effects.refract.on);
             EXPECT_EQ(o.effects.refract.texture, 11u);
             EXPECT_FLOAT_EQ(o.effects.refract.offset, 0.05f);
             EXPECT_EQ(o.effects.refract.env, GLenum(GL_REPLACE));
         }},
        {"REFRACTMAP=STONE,0.05,MODULATE", [](const Object& o) { EXPECT_EQ(o.effects.refract.env, GLenum(GL_MODULATE)); }},
        {"FURMAP=GLASS,12.5,1.1,0.2,30,1,2,3",
         [](const Object& o) {
             EXPECT_TRUE(o.effects.fur.on);
             EXPECT_EQ(o.effects.fur.texture, 12u);
             EXPECT_EQ(o.effects.fur.layers, 12);  // halves to the even neighbour
             EXPECT_FLOAT_EQ(o.effects.fur.length, 1.1f);
             EXPECT_FLOAT_EQ(o.effects.fur.tipAlpha, 0.2f);
             EXPECT_FLOAT_EQ(o.effects.fur.laxity, 30.0f);
             // The given displacement 1, 2, 3 is stored halved.
             EXPECT_TRUE(vec3Equal(o.effects.fur.displacement, v3(0.5f, 1.0f, 1.5f)));
             EXPECT_EQ(o.effects.fur.env, GLenum(GL_MODULATE));
             EXPECT_TRUE(o.derived.furHistory.empty());  // not a soft body
         }},
        {"GLOSSMAP=STONE,REPLACE",
         [](const Object& o) {
             EXPECT_TRUE(o.effects.glossMap.on);
             EXPECT_EQ(o.effects.glossMap.texture, 11u);
             EXPECT_EQ(o.effects.glossMap.env, GLenum(GL_REPLACE));
         }},
        {"ENVMAP=STONE",
         [](const Object& o) {
             EXPECT_TRUE(o.effects.envMap.on);
             EXPECT_EQ(o.effects.envMap.texture, 11u);
             EXPECT_EQ(o.effects.envMap.linear, 0);
         }},
        {"ENVMAP=STONE,LINEAR,1,2,3,4,5,6",
         [](const Object& o) {
             EXPECT_EQ(o.effects.envMap.linear, 1);
             // The fourth component of each plane is 0 in both planes. The six values fill only
             // the first three of each.
             EXPECT_EQ(o.effects.envMap.planeS, (std::array<float, 4>{1, 2, 3, 0}));
             EXPECT_EQ(o.effects.envMap.planeT, (std::array<float, 4>{4, 5, 6, 0}));
         }},
        {"ENVMAP=STONE,PLANAR,1,2,3,4,5,6", [](const Object& o) { EXPECT_EQ(o.effects.envMap.linear, 0); }},
        {"SILHOUETTE=3",
         [](const Object& o) {
             EXPECT_EQ(o.effects.silhouette.width, 3);
             EXPECT_FALSE(o.effects.silhouette.smooth);
         }},
        {"SILHOUETTE=2,1", [](const Object& o) { EXPECT_TRUE(o.effects.silhouette.smooth); }},
        {"VERTEXFX=3",
         [](const Object& o) {
             EXPECT_EQ(o.frames.count, 3);
             EXPECT_EQ(o.frames.positions.size(), 3u);
             EXPECT_EQ(o.frames.normals.size(), 3u);
             // One frame per count. Each frame holds one entry per vertex, and the fixture's
             // triangle has 3.
             EXPECT_EQ(o.frames.positions[2].size(), 3u);
         }},
        {"VERTEXFX=0\nVERTEXFX=-4", [](const Object& o) { EXPECT_EQ(o.frames.count, 0); }},
        // More than the 50 slots: the line is refused whole.
        {"VERTEXFX=45\nVERTEXFX=6",
         [](const Object& o) {
             // 45 + 6 = 51 exceeds the 50 slots, so the second line adds nothing and the first
             // line's 45 frames stay.
             EXPECT_EQ(o.frames.count, 45);
             EXPECT_EQ(o.frames.positions.size(), 45u);
         }},
        {"BUMPMAP=STONE,GLASS",
         [](const Object& o) {
             EXPECT_TRUE(o.effects.bump.on);
             EXPECT_EQ(o.effects.bump.texture, 11u);
             EXPECT_EQ(o.effects.bump.texture2, 12u);
             EXPECT_EQ(o.effects.bump.env, GLenum(GL_REPLACE));
             // Six second coordinates are two per vertex; three tangents are one per vertex.
             EXPECT_EQ(o.derived.texCoords2.size(), 6u);  // set up: second coordinates and tangents
             EXPECT_EQ(o.derived.sTangents.size(), 3u);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        // Each case runs in its own parse, so earlier cases do not carry over into later ones.
        c.check(run(c.lines));
    }
    // Run again to capture the refusal message, since messages holds only the latest run's output.
    run("VERTEXFX=45\nVERTEXFX=6");
    EXPECT_NE(messages.find(": VERTEXFX: object \"BOX\": 6 more vertex frames refused: it holds 45"), std::string::npos)
        << messages;
}

TEST_F(ObjectKeys, ToonAndTextureMapsExcludeEachOther) {
    // TOON coming after BUMPMAP turns the bump map and the texture map off.
    const Object& toon = run("BUMPMAP=STONE,GLASS\nTOON=1,0.5,0.25,DSTC,SRCC");
    EXPECT_TRUE(toon.effects.toon.on);
    EXPECT_FALSE(toon.effects.textureMap.on);
    EXPECT_FALSE(toon.effects.bump.on);
    ASSERT_EQ(toonCalls().size(), 1u);
    EXPECT_FLOAT_EQ(toonCalls()[0].g, 0.5f);
    // The fake ramp returns 900 plus the number of calls so far. One call gives 901.
    EXPECT_EQ(toon.effects.toon.ramp, 901u);
    EXPECT_EQ(toon.effects.toon.blendSrc, GLenum(GL_DST_COLOR));
    EXPECT_EQ(toon.effects.toon.blendDst, GLenum(GL_SRC_COLOR));
    // Toon shading zeroes every v coordinate, while u keeps the fixture's 0.5.
    for (size_t i = 1; i < toon.asset.texCoords.size(); i += 2) EXPECT_EQ(toon.asset.texCoords[i], 0.0f);
    EXPECT_EQ(toon.asset.texCoords[0], 0.5f);
    EXPECT_TRUE(toon.derived.texCoords2.empty());  // no longer bump-mapped at set-up

    // Here the order is reversed: TEXTUREMAP after TOON turns the toon effect off.
    const Object& textured = run("TOON=1,1,1\nTEXTUREMAP=STONE");
    EXPECT_FALSE(textured.effects.toon.on);
    EXPECT_TRUE(textured.effects.textureMap.on);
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
        // Settings are set before parse, because the texture coordinates are computed while the
        // line is read.
        LauncherSettings.windowed = c.windowed;
        GlCaps.maxTextureSize = c.maxTexture;
        parse("[3DS]\nSCENENAME=BOX.3DS\n[OBJS]\nCURRENTOBJ=BOX\nTEXTUREMAP=STONE,MODULATE,2,3\n", c.width, c.height);
        const Object& o = objectNamed("BOX");
        EXPECT_FLOAT_EQ(o.asset.texCoords[0], c.u);
        EXPECT_FLOAT_EQ(o.asset.texCoords[1], c.v);
    }
}

// Bump pictures: 24-bit ones with red and blue swapped, 8-bit ones widened to four
// bytes first; sides that are no powers of two or larger than the bump texture refused.
TEST_F(ObjectKeys, BumpPicturesAreWidenedSwappedAndChecked) {
    auto dir = makeTempDir("bump");
    auto write = [&](const char* name, int w, int h, int channels) {
        std::vector<uint8_t> pixels(size_t(w * h * channels));
        // Colour pictures have 250 in the first of each three bytes and 10 in the others. Grey
        // pictures are 200 throughout.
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
    // The working directory is switched to the temporary one so that the bare picture names in
    // BUMPMAP lines resolve there.
    std::filesystem::current_path(dir);

    const Object& red = run("BUMPMAP=STONE,GLASS,RED.PK");
    ASSERT_EQ(red.effects.bump.pictureWidth, 16);
    // Four bytes per pixel, even though the source picture has three channels.
    ASSERT_EQ(red.effects.bump.picture.size(), 16u * 16 * 4);
    EXPECT_GT(red.effects.bump.picture[0], 200);  // red first after the swap
    EXPECT_LT(red.effects.bump.picture[2], 60);

    const Object& grey = run("BUMPMAP=STONE,GLASS,GREY.PK");
    ASSERT_EQ(grey.effects.bump.picture.size(), 32u * 16 * 4);
    for (size_t i = 0; i < grey.effects.bump.picture.size(); i += 4) {
        // A tolerance of 2 allows for encoding loss. Equal first and third bytes show that the
        // grey value was copied into each channel.
        EXPECT_NEAR(grey.effects.bump.picture[i], 200, 2);
        EXPECT_EQ(grey.effects.bump.picture[i], grey.effects.bump.picture[i + 2]);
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
        EXPECT_TRUE(o.effects.bump.picture.empty());
        EXPECT_EQ(o.effects.bump.pictureWidth, 0);
        // A refused picture leaves the bump map itself on. Only the animated picture is dropped.
        EXPECT_TRUE(o.effects.bump.on);
        EXPECT_NE(messages.find(r.says), std::string::npos) << messages;
    }
    std::filesystem::current_path(previous);
}
