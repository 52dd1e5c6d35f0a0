// The three bump forms under the capability sets that select them: a lit sphere is
// brighter on its lit side on every path, flat bump pictures show how the one-pass
// and blended emboss differ, the DOT3 refraction draws the screen behind the
// object, and every form leaves the GL state as it found it.
#include <map>

#include "bump_fixture.h"
#include "render/bump_draw.h"
#include "render/refraction.h"

namespace bumptest {
namespace {

// The form each capability set selects, in capSets() order.
const BumpForm ExpectedForms[] = {BumpForm::Dot3, BumpForm::EmbossOnePass, BumpForm::EmbossPasses,
                                  BumpForm::EmbossOnePass};

TEST_F(BumpTest, EachCapabilitySetSelectsItsForm) {
    for (size_t i = 0; i < capSets().size(); ++i) {
        selectCaps(capSets()[i]);
        EXPECT_EQ(bumpForm(), ExpectedForms[i]) << capSets()[i].name;
    }
    selectCaps(capSets()[3]);
    EXPECT_TRUE(GlCaps.add && !GlCaps.combine && !GlCaps.dot3) << "add without combine really leaves only add";
}

// Draws `o` 4 units ahead with GL light 0 and the light table at `light` (object space).
void drawLit(Object& o, const Scene& scene, const Vec3& light) {
    LightTable lights{};
    lights[0] = light;
    const Matrix4 modelview = ahead(4);
    glPushMatrix();
    glLoadMatrixf(modelview.m);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat position[4] = {light.x, light.y, light.z, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    drawObject(o, frameViewFromGl(scene, 0, 0), glprobe::itemFromGl(modelview, 0, lights));
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
    glPopMatrix();
}

// Mean of the colour channels over a 5 x 5 patch around (x, y).
double brightness(int x, int y) {
    std::vector<uint8_t> px(25 * 4);
    glReadPixels(x - 2, y - 2, 5, 5, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    double sum = 0;
    for (size_t i = 0; i < px.size(); ++i)
        if (i % 4 != 3) sum += px[i];
    return sum / 75.0;
}

TEST_F(BumpTest, LitSideOfASphereIsBrighterOnEveryPath) {
    const GLuint normals = solidTexture({128, 128, 255, 255});
    const GLuint grey = solidTexture({128, 128, 128, 255}), inverse = solidTexture({127, 127, 127, 255});
    const GLuint white = solidTexture({255, 255, 255, 255});
    Scene scene;
    scene.lights.resize(1);
    for (size_t i = 0; i < capSets().size(); ++i) {
        selectCaps(capSets()[i]);
        for (bool lightOnRight : {true, false}) {
            clearTo(0, 0, 0);
            Object o = sphere();
            const bool dot3 = ExpectedForms[i] == BumpForm::Dot3;
            makeBumped(o, dot3 ? normals : grey, inverse);
            o.effects.textureMap.texture = white;
            drawLit(o, scene, {lightOnRight ? 3.0f : -3.0f, 0, 3});
            ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << capSets()[i].name;
            // The sphere is about 36 pixels across its radius around the window centre.
            const double right = brightness(W / 2 + 22, H / 2), left = brightness(W / 2 - 22, H / 2);
            const double lit = lightOnRight ? right : left, dark = lightOnRight ? left : right;
            EXPECT_GT(lit, dark * 1.2 + 5) << capSets()[i].name << (lightOnRight ? ", light right" : ", light left")
                                            << ": lit " << lit << ", dark " << dark;
        }
    }
}

// Flat pictures (bump 128, inverse 127) on an untextured quad: the combiner's signed
// add keeps mid grey, while the plain add and the additive second pass saturate to
// white. Both pictures are kept as they are; this pins which form gives which.
TEST_F(BumpTest, OnePassSignedAddAndTwoPassEmbossGiveDifferentPictures) {
    const GLuint grey = solidTexture({128, 128, 128, 255}), inverse = solidTexture({127, 127, 127, 255});
    const int expected[] = {-1, 127, 255, 255};  // DOT3 is not an emboss form
    Scene scene;
    for (size_t i = 1; i < capSets().size(); ++i) {
        selectCaps(capSets()[i]);
        clearTo(0, 0, 0);
        Object o = quad();
        makeBumped(o, grey, inverse);
        o.effects.textureMap.on = false;
        drawAhead(o, scene);
        const Rgba p = pixel(W / 2, H / 2);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[size_t(k)], expected[i], 2) << capSets()[i].name;
    }
}

// Fog is added once per pass, so the passes darken its colour: in full fog a
// textured quad shows which scaling each form used. DOT3: main pass in half fog,
// then the multiplied lighting pass in full fog, 2 x F x F/2. One-pass emboss: full
// fog, then the texture pass at half. Blended passes: F + F, then the texture pass
// at a quarter, 2 x F/4 x min(2F, 1).
TEST_F(BumpTest, FogColourIsScaledForThePassesAndPutBack) {
    const GLuint normals = solidTexture({128, 128, 255, 255});
    const GLuint grey = solidTexture({128, 128, 128, 255}), inverse = solidTexture({127, 127, 127, 255});
    const GLuint white = solidTexture({255, 255, 255, 255});
    const Rgba expected[] = {{255, 64, 0, 0}, {255, 64, 0, 0}, {128, 64, 0, 0}, {255, 64, 0, 0}};
    Scene scene;
    scene.lights.resize(1);
    LightTable lights{};
    lights[0] = {0, 0, 5};
    const GLfloat fog[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    for (size_t i = 0; i < capSets().size(); ++i) {
        selectCaps(capSets()[i]);
        clearTo(0, 0, 0);
        glEnable(GL_FOG);
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogf(GL_FOG_START, 0.0f);
        glFogf(GL_FOG_END, 0.01f);
        glFogfv(GL_FOG_COLOR, fog);
        Object o = quad();
        makeBumped(o, ExpectedForms[i] == BumpForm::Dot3 ? normals : grey, inverse);
        o.effects.textureMap.texture = white;
        drawAhead(o, scene, lights);
        GLfloat after[4];
        glGetFloatv(GL_FOG_COLOR, after);
        glDisable(GL_FOG);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(after[k], fog[k]) << capSets()[i].name;
        const Rgba p = pixel(W / 2, H / 2);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p[size_t(k)], expected[i][size_t(k)], 3) << capSets()[i].name << ", channel " << k;
    }
}

// With DOT3 a refracting quad shows the screen behind it through its normal map: a
// flat map takes the main pass, 0.4 x the screen (dot of (0.5, 0.5, 0.7) with
// (0, 0, 1)); a map tilted along x or y lights one of the four border passes fully,
// which reads the screen one border (8 or 6 pixels here) to that side.
TEST_F(BumpTest, Dot3RefractionDrawsTheScreenBehindTheObjectThroughItsNormals) {
    std::vector<uint8_t> px;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) px.insert(px.end(), {uint8_t(x + 60), uint8_t(y * 2), 200, 255});
    struct Case {
        const char* what;
        Rgba normal;
        double scale;
        int dx, dy;
    } cases[] = {
        {"flat", {128, 128, 255, 255}, 0.4, 0, 0},
        {"tilted to +x", {255, 128, 128, 255}, 1.0, 8, 0},
        {"tilted to -x", {0, 128, 128, 255}, 1.0, -8, 0},
        {"tilted to +y", {128, 255, 128, 255}, 1.0, 0, 6},
        {"tilted to -y", {128, 0, 128, 255}, 1.0, 0, -6},
    };
    for (const Case& c : cases) {
        clearTo(0, 0, 0);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glRasterPos2f(-1, -1);
        // Drawn pixels are textured and depth-tested like any fragment.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_2D);
        glDrawPixels(W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_DEPTH_TEST);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);

        const GLuint normals = solidTexture(c.normal);
        const GLuint refraction = makeTexture(256, 128, [](int, int) { return Rgba{0, 0, 0, 255}; });
        Object o = quad();
        o.effects.refract.on = true;
        o.effects.refract.texture = refraction;
        o.effects.refract.offset = 0.05f;  // 8 x 6 pixels in a 160 x 120 window
        o.effects.textureMap.on = false;
        makeBumped(o, normals, normals);
        Scene scene;
        drawAhead(o, scene);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        for (auto [x, y] : {std::pair{W / 2, H / 2}, {W / 2 - 30, H / 2 - 10}, {W / 2 + 25, H / 2 + 15}}) {
            const Rgba p = pixel(x, y);
            const uint8_t* behind = &px[(size_t(y + c.dy) * W + size_t(x + c.dx)) * 4];
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(p[size_t(k)], std::min(255.0, c.scale * behind[k]), 4)
                    << c.what << ": channel " << k << " at " << x << ", " << y;
        }
        glDeleteTextures(1, &normals);
        glDeleteTextures(1, &refraction);
    }
}

using StateMap = std::map<std::string, std::vector<double>>;

StateMap captureState() {
    StateMap s;
    for (auto [name, cap] : {std::pair{"lighting", GL_LIGHTING}, {"blend", GL_BLEND}, {"fog", GL_FOG},
                             {"vertexArray", GL_VERTEX_ARRAY}, {"normalArray", GL_NORMAL_ARRAY},
                             {"colourArray", GL_COLOR_ARRAY}, {"depthTest", GL_DEPTH_TEST}})
        s[name] = {double(glIsEnabled(cap))};
    auto ints = [&](const char* name, GLenum what) {
        GLint v = 0;
        glGetIntegerv(what, &v);
        s[name] = {double(v)};
    };
    auto floats = [&](const char* name, GLenum what, int n) {
        GLfloat v[4] = {};
        glGetFloatv(what, v);
        s[name].assign(v, v + n);
    };
    ints("blendSrc", GL_BLEND_SRC);
    ints("blendDst", GL_BLEND_DST);
    ints("depthMask", GL_DEPTH_WRITEMASK);
    ints("activeUnit", GL_ACTIVE_TEXTURE_ARB);
    ints("clientUnit", GL_CLIENT_ACTIVE_TEXTURE_ARB);
    ints("unpackAlignment", GL_UNPACK_ALIGNMENT);
    floats("fogColour", GL_FOG_COLOR, 4);
    floats("colour", GL_CURRENT_COLOR, 4);
    // Both units through the real entry points, whatever the capability set says.
    GLint active = 0, client = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE_ARB, &client);
    // Looked up while no extension is hidden: the lookup follows --without-extension.
    static const auto activeFn = reinterpret_cast<ActiveTextureFn>(getProcAddress("glActiveTextureARB"));
    static const auto clientFn = reinterpret_cast<ActiveTextureFn>(getProcAddress("glClientActiveTextureARB"));
    for (int u = 0; u < 2; ++u) {
        activeFn(GLenum(GL_TEXTURE0_ARB + u));
        clientFn(GLenum(GL_TEXTURE0_ARB + u));
        const std::string unit = "unit" + std::to_string(u) + ".";
        for (auto [name, cap] : {std::pair{"texture2d", GL_TEXTURE_2D}, {"coordArray", GL_TEXTURE_COORD_ARRAY},
                                 {"texgenS", GL_TEXTURE_GEN_S}})
            s[unit + name] = {double(glIsEnabled(cap))};
        for (auto [name, what] :
             {std::pair{"env", GL_TEXTURE_ENV_MODE}, {"combineRgb", GL_COMBINE_RGB_ARB},
              {"source0", GL_SOURCE0_RGB_ARB},
              {"source1", GL_SOURCE1_RGB_ARB}, {"source2", GL_SOURCE2_RGB_ARB}, {"operand0", GL_OPERAND0_RGB_ARB},
              {"operand1", GL_OPERAND1_RGB_ARB}, {"operand2", GL_OPERAND2_RGB_ARB}}) {
            GLint v = 0;
            glGetTexEnviv(GL_TEXTURE_ENV, what, &v);
            s[unit + name] = {double(v)};
        }
        GLfloat scale = 0;
        glGetTexEnvfv(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, &scale);
        s[unit + "rgbScale"] = {scale};
    }
    activeFn(GLenum(active));
    clientFn(GLenum(client));
    return s;
}

// The texture units as the renderer keeps them between draws: unit 0's texture mode
// is the timeline's (unlike any the passes choose, so that a pass that forgets to
// put it back shows up), everything else at OpenGL's defaults, which every pass
// departs from and must return to.
void entryCombiners() {
    static const auto activeFn = reinterpret_cast<ActiveTextureFn>(getProcAddress("glActiveTextureARB"));
    for (int u = 1; u >= 0; --u) {
        activeFn(GLenum(GL_TEXTURE0_ARB + u));
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, u == 0 ? GL_BLEND : GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_PREVIOUS_ARB);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB_ARB, GL_CONSTANT_ARB);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_ARB, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB_ARB, GL_SRC_ALPHA);
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, 1.0f);
    }
}

enum Style : unsigned {
    Textured = 1, Refract = 2, RefractModulate = 4, Gloss = 8, Env = 16, Animated = 32, AllStyles = 64
};

TEST_F(BumpTest, EveryFormLeavesTheStateItFound) {
    const GLuint normals = solidTexture({128, 128, 255, 255}), inverse = solidTexture({127, 127, 127, 255});
    const GLuint tex = solidTexture({200, 100, 50, 255}), gloss = solidTexture({255, 255, 255, 128});
    const GLuint env = solidTexture({30, 60, 90, 255});
    const GLuint refraction = makeTexture(256, 128, [](int, int) { return Rgba{0, 0, 0, 255}; });
    std::vector<uint8_t> picture(4 * 4 * 4, 90);
    Scene scene;
    scene.lights.resize(2);
    LightTable lights{};
    lights[0] = {2, 1, 5};
    lights[1] = {-3, 0, 2};
    captureState();
    entryCombiners();
    for (const CapSet& caps : capSets()) {
        selectCaps(caps);
        for (unsigned style = 0; style < AllStyles; ++style) {
            if ((style & RefractModulate) && !(style & Refract)) continue;
            Object o = sphere(6, 8);
            o.effects.textureMap.on = style & Textured;
            o.effects.textureMap.texture = tex;
            o.effects.refract.on = style & Refract;
            o.effects.refract.texture = refraction;
            o.effects.refract.offset = 0.03f;
            o.effects.refract.env = (style & RefractModulate) ? GL_MODULATE : GL_REPLACE;
            o.effects.glossMap.on = style & Gloss;
            o.effects.glossMap.texture = gloss;
            o.effects.envMap.on = style & Env;
            o.effects.envMap.texture = env;
            if (style & Animated) {
                o.effects.bump.picture = picture;
                o.effects.bump.pictureWidth = o.effects.bump.pictureHeight = 4;
            }
            const GLuint bump = (style & Animated) ? solidTexture({0, 0, 0, 255}, 4) : normals;
            makeBumped(o, bump, inverse);

            // A state unlike the passes' own choices, as far as the renderer's record
            // of it goes.
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA);
            glEnable(GL_FOG);
            const GLfloat fog[4] = {0.1f, 0.2f, 0.3f, 1};
            glFogfv(GL_FOG_COLOR, fog);
            glEnable(GL_LIGHTING);
            glColor4f(0.2f, 0.4f, 0.6f, 0.8f);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            entryCombiners();
            const StateMap before = captureState();
            drawAhead(o, scene, lights, 4.0f, 17);
            const StateMap after = captureState();
            for (const auto& [name, value] : before)
                EXPECT_EQ(after.at(name), value) << name << " changed: " << caps.name << ", style " << style;
            ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << caps.name << ", style " << style;
            if (style & Animated) glDeleteTextures(1, &bump);
        }
    }
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
}

}  // namespace
}  // namespace bumptest
