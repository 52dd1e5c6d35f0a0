// Pictures of the map passes: known colours at the centre of a quad for solid
// textures under every capability set, the single-pass and multi-pass forms giving
// the same picture with patterned textures and lighting, and the silhouette outline.
#include <cstdlib>

#include "renderer_fixture.h"

namespace rendertest {
namespace {

// The gloss alpha of 128 makes the gloss blend an even mix; the expected colours in the solid test
// are worked from these four values.
constexpr Rgba TexColour{200, 100, 50, 255}, EnvColour{30, 60, 90, 255}, GlossColour{100, 200, 40, 128},
    RampColour{60, 120, 180, 255};

// Texture names in the order of the map fields they fill; 0 stands for no texture where a test
// needs none.
struct Maps {
    GLuint texture, env, gloss, ramp;
};

// A solid 4 x 1 1D ramp makes every toon coordinate sample RampColour.
Maps solidMaps() {
    return {solidTexture(TexColour), solidTexture(EnvColour), solidTexture(GlossColour),
            makeTexture(4, 1, [](int, int) { return RampColour; }, GL_TEXTURE_1D)};
}

// Bits combine freely; Replace picks GL_REPLACE over GL_MODULATE for the texture map.
enum Style : unsigned { Textured = 1, Env = 2, EnvLinear = 4, Gloss = 8, Toon = 16, Replace = 32 };

// Every map gets its texture name, but only the style bits switch a map on.
Object styled(unsigned style, const Maps& m, bool closedBox = false) {
    Object o = quadObject(closedBox);
    o.effects.textureMap.on = style & Textured;
    o.effects.textureMap.texture = m.texture;
    o.effects.textureMap.env = (style & Replace) ? GL_REPLACE : GL_MODULATE;
    o.effects.envMap.on = style & Env;
    o.effects.envMap.texture = m.env;
    o.effects.envMap.linear = (style & EnvLinear) ? 1 : 0;
    // Planes for the linear environment form; with a solid environment texture they cannot change
    // the colour, but with patterned ones they decide what is sampled.
    o.effects.envMap.planeS = {0.3f, 0.1f, 0, 0};
    o.effects.envMap.planeT = {0.1f, 0.3f, 0, 0};
    o.effects.glossMap.on = style & Gloss;
    o.effects.glossMap.texture = m.gloss;
    o.effects.toon.on = style & Toon;
    o.effects.toon.ramp = m.ramp;
    return o;
}

// The largest difference over red, green and blue; alpha is left out.
int maxDifference(const Rgba& a, const Rgba& b) {
    int d = 0;
    for (int i = 0; i < 3; ++i) d = std::max(d, std::abs(int(a[size_t(i)]) - int(b[size_t(i)])));
    return d;
}

TEST_F(RendererTest, SolidMapsGiveKnownColoursOnEveryPath) {
    const float a = 128.0f / 255.0f;
    // Blends environment under gloss by the gloss alpha, rounding to nearest: red gives 30 x 0.498
    // + 100 x 0.502 + 0.5 = 65.6, stored as 65.
    auto mix = [&](int e, int g) { return uint8_t(e * (1 - a) + g * a + 0.5f); };
    // The texture + environment rows add the two colours: 200 + 30, 100 + 60, 50 + 90.
    struct Case {
        const char* name;
        unsigned style;
        Rgba expected;
    } cases[] = {
        {"texture", Textured, TexColour},
        {"texture replacing", Textured | Replace, TexColour},
        {"sphere environment", Env, EnvColour},
        {"linear environment", Env | EnvLinear, EnvColour},
        {"texture + environment", Textured | Env, {230, 160, 140, 255}},
        {"texture + linear environment", Textured | Env | EnvLinear, {230, 160, 140, 255}},
        {"gloss over environment", Gloss | Env, {mix(30, 100), mix(60, 200), mix(90, 40), 255}},
        // Kept as it is: with a gloss map the texture map is not drawn, only the
        // environment map added to what lies behind.
        {"texture + gloss + environment", Textured | Gloss | Env, EnvColour},
        {"gloss without environment", Gloss, {0, 0, 0, 255}},
        {"no texture", 0, {0, 0, 0, 255}},
        {"toon", Toon, RampColour},
    };
    const Maps maps = solidMaps();
    Scene scene;
    // One light in the scene, with lights[0] giving its direction from the object.
    scene.lights.resize(1);
    LightTable lights{};
    lights[0] = {0, 0, 10};  // straight in front: toon coordinate 1
    // Every case runs under every capability set, so each path must give the same colours.
    for (CapSet caps : AllCapSets) {
        selectCaps(caps);
        for (const Case& c : cases) {
            // The black background is what the gloss-only and untextured rows expect to see.
            clearTo(0, 0, 0);
            Object o = styled(c.style, maps);
            drawAhead(o, scene, 0, lights);
            // The quad is drawn 4 units straight ahead, so the centre pixel lies on it.
            const Rgba got = pixel(W / 2, H / 2);
            // Two levels of difference allow for rounding that differs between the paths.
            EXPECT_LE(maxDifference(got, c.expected), 2)
                << c.name << " with " << capSetName(caps) << ": got " << int(got[0]) << "," << int(got[1]) << ","
                << int(got[2]);
        }
    }
}

TEST_F(RendererTest, SinglePassAndMultiPassDrawTheSamePicture) {
    // Patterned 8 x 8 maps make any difference in how coordinates or blends are applied show up in
    // the picture; the gloss alpha runs from 0 to 252 along y.
    const Maps maps{
        makeTexture(8, 8, [](int x, int y) { return Rgba{uint8_t(x * 30), uint8_t(y * 30), 80, 255}; }),
        makeTexture(8, 8, [](int x, int y) { return Rgba{uint8_t((x ^ y) * 15), 40, uint8_t(y * 20), 255}; }),
        makeTexture(8, 8, [](int x, int y) { return Rgba{200, uint8_t(x * 25), 60, uint8_t(y * 36)}; }),
        0};
    // Lit from the side so that the lit colour varies over the object.
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // A positional light (w = 1) is placed through the modelview current at this call, which SetUp
    // left at the identity.
    const GLfloat position[4] = {3, 2, 2, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    Scene scene;
    for (unsigned style : {Textured | Env, Textured | Env | EnvLinear, Gloss | Env, Gloss | Env | EnvLinear}) {
        // The full set draws everything in one pass, so its picture is the reference for the
        // multi-pass sets below.
        selectCaps(CapSet::Full);
        clearTo(0, 0, 0);
        Object single = styled(style, maps, true);
        drawAhead(single, scene);
        const std::vector<uint8_t> reference = picture();
        // Each of these sets forces the renderer into more passes for the same style.
        for (CapSet caps : {CapSet::NoAdd, CapSet::NoCombine, CapSet::NoMultitexture, CapSet::NoCombineNoAdd}) {
            selectCaps(caps);
            clearTo(0, 0, 0);
            Object multi = styled(style, maps, true);
            drawAhead(multi, scene);
            const std::vector<uint8_t> got = picture();
            int worst = 0;
            for (size_t i = 0; i < got.size(); ++i)
                if (i % 4 != 3) worst = std::max(worst, std::abs(int(got[i]) - int(reference[i])));
            EXPECT_LE(worst, 2) << "style " << style << " with " << capSetName(caps);
        }
    }
    // Lighting is turned off again so later tests in the fixture start unlit.
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
}

// The first pixel from the right edge along the middle row that is not background.
Rgba outermostPixel(const std::vector<uint8_t>& px, Rgba background) {
    for (int x = W - 1; x >= 0; --x) {
        // Rows are W pixels of 4 bytes, bottom first: for x = 159 the offset is (60 x 160 + 159) x
        // 4 = 39036.
        const uint8_t* p = &px[(size_t(H / 2) * W + size_t(x)) * 4];
        Rgba c{p[0], p[1], p[2], p[3]};
        if (maxDifference(c, background) > 2) return c;
    }
    // A row with nothing but background returns the background itself.
    return background;
}

TEST_F(RendererTest, SilhouetteOutlinesTheObjectInBlack) {
    const Maps maps{solidTexture({255, 255, 255, 255}), 0, 0, 0};
    Scene scene;
    for (int width : {0, 4}) {
        // A grey background differs from both the black outline and the white texture, so either
        // edge colour stands out.
        clearTo(0.5f, 0.5f, 0.5f);
        Object o = styled(Textured, maps, true);
        o.effects.silhouette.width = width;
        drawAhead(o, scene);
        // The corner pixel (0, 0) is taken as the background colour.
        const Rgba edge = outermostPixel(picture(), pixel(0, 0));
        if (width)
            EXPECT_EQ(edge, (Rgba{0, 0, 0, 255}));
        else
            EXPECT_EQ(edge, (Rgba{255, 255, 255, 255}));
        // The inside keeps the texture.
        EXPECT_EQ(pixel(W / 2, H / 2), (Rgba{255, 255, 255, 255}));
    }
}

}  // namespace
}  // namespace rendertest
