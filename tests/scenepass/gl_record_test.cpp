// The GL state the draw items record is the state OpenGL really has: the pass's
// record through every pass kind, and the object renderer putting OpenGL back to
// the record it was handed.
#include <GL/gl.h>
#include <GL/glext.h>

#include "gl_state_probe.h"
#include "pass_fixture.h"
#include "platform/display.h"
#include "render/fur_shells.h"
#include "render/object_renderer.h"
#include "render/stats.h"

namespace passtest {
namespace {

using glprobe::glStateDifferences;
using glprobe::probeGlState;

// Shorthand for makeSolidTexture with one RGBA colour.
GLuint solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return makeSolidTexture(r, g, b, a); }

// OpenGL set to what the record says.
void applyState(const GlState& s) {
    // Each capability is switched with glEnable or glDisable according to the record, and each
    // value is set from it. Applying a record and then probing should give the same record back.
    s.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    glBlendFunc(s.blendSrc, s.blendDst);
    glColor4fv(s.colour.data());
    s.texture2d ? glEnable(GL_TEXTURE_2D) : glDisable(GL_TEXTURE_2D);
    glDepthMask(s.depthMask ? GL_TRUE : GL_FALSE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(s.textureEnv));
    s.lighting ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
    s.fog ? glEnable(GL_FOG) : glDisable(GL_FOG);
    glFogfv(GL_FOG_COLOR, s.fogColour.data());
    s.cullFace ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
}

// A snapshot of the four client-side array enables; the defaulted == compares all four.
struct ClientArrays {
    bool vertex, normal, colour, coords;
    bool operator==(const ClientArrays&) const = default;
};
ClientArrays clientArrays() {
    return {bool(glIsEnabled(GL_VERTEX_ARRAY)), bool(glIsEnabled(GL_NORMAL_ARRAY)),
            bool(glIsEnabled(GL_COLOR_ARRAY)), bool(glIsEnabled(GL_TEXTURE_COORD_ARRAY))};
}

// Unit 0 active on both sides, and unit 1 at OpenGL's defaults; read through the
// real entry points whatever the capability set says.
void expectUnitsAsTheRendererKeepsThem() {
    // The active and client-active units must both be unit 0. Unit 1 is then reached through entry
    // points looked up by name, so the check works even after GlCaps has been emptied.
    GLint active = 0, client = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE_ARB, &client);
    EXPECT_EQ(active, GL_TEXTURE0_ARB);
    EXPECT_EQ(client, GL_TEXTURE0_ARB);
    static const auto activeFn = reinterpret_cast<ActiveTextureFn>(getProcAddress("glActiveTextureARB"));
    static const auto clientFn = reinterpret_cast<ActiveTextureFn>(getProcAddress("glClientActiveTextureARB"));
    ASSERT_TRUE(activeFn && clientFn);
    activeFn(GL_TEXTURE1_ARB);
    clientFn(GL_TEXTURE1_ARB);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    // Unit 1's texture environment must hold these four values.
    for (auto [what, want] : {std::pair{GL_TEXTURE_ENV_MODE, GL_MODULATE}, {GL_COMBINE_RGB_ARB, GL_MODULATE},
                              {GL_SOURCE2_RGB_ARB, GL_CONSTANT_ARB}, {GL_OPERAND2_RGB_ARB, GL_SRC_ALPHA}}) {
        GLint v = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, what, &v);
        EXPECT_EQ(v, want) << "unit 1 texture environment 0x" << std::hex << what;
    }
    // Switching back to unit 0 on both sides keeps later texture calls, in this test and the next
    // cases, aimed at unit 0.
    activeFn(GL_TEXTURE0_ARB);
    clientFn(GL_TEXTURE0_ARB);
}

TEST_F(ScenePass, RecordedStateIsWhatOpenGLHas) {
    const GLuint texture = solid(200, 150, 100, 255), fur = solid(255, 255, 255, 128),
                 env = solid(40, 80, 120, 255);

    // Through the pass: each kind of item records the state its pass sets up from
    // the timeline's, and the last one is what OpenGL is left with.
    Scene scene;
    // One camera, one light, fog and shadows. Four objects, one per kind of item: a tiled box with
    // copies and a texture scale, an alpha-blended box, a furry box with three layers, and a
    // refracting box.
    scene.cameras = {camera()};
    scene.lights.resize(1);
    scene.lights[0].position = {2, -5, 3};
    scene.fogOn = true;
    scene.fogColour = {0.5f, 0.25f, 0.125f};
    scene.shadow = true;
    Object tiled = box("TILED");
    tiled.effects.textureMap.on = true;
    tiled.effects.textureMap.texture = texture;
    tiled.effects.copies.count = {1, 0, 0};
    tiled.effects.copies.textureScale = 2;
    tiled.effects.castsShadow = true;
    Object blended = box("BLENDED");
    blended.effects.blend.on = true;
    blended.effects.blend.src = GL_SRC_ALPHA;
    blended.effects.blend.dst = GL_ONE_MINUS_SRC_ALPHA;
    Object furry = box("FURRY");
    furry.effects.textureMap.on = true;
    furry.effects.textureMap.texture = texture;
    furry.effects.fur.on = true;
    furry.effects.fur.texture = fur;
    furry.effects.fur.layers = 3;
    furry.effects.fur.tipAlpha = 0.25f;
    furry.effects.fur.length = 0.1f;
    Object refracting = box("REFRACTING");
    refracting.effects.refract.on = true;
    scene.objects = {tiled, blended, furry, refracting};

    // The timeline's state at entry. Blending, colour and texture mode are deliberately
    // non-default, so each pass's record shows what it inherits and what it changes.
    GlState entry;
    entry.blend = true;
    entry.blendSrc = GL_DST_COLOR;
    entry.blendDst = GL_ONE_MINUS_SRC_ALPHA;
    entry.colour = {0.2f, 0.3f, 0.4f, 0.5f};
    entry.texture2d = true;
    entry.depthMask = true;
    entry.textureEnv = GL_REPLACE;
    applyState(entry);
    renderAndRecord(scene, 4, 3);

    // Each pass's expected record is built from the entry state. Opaque adds lighting and fog in
    // the scene's colour with alpha 1. Blend adds the blended object's function, no depth writes
    // and no culling. Refraction only adds lighting.
    GlState opaque = entry;  // lit, fogged and culled
    opaque.lighting = true;
    opaque.fog = true;
    opaque.fogColour = {0.5f, 0.25f, 0.125f, 1.0f};
    GlState blend = opaque;
    blend.blend = true;
    blend.blendSrc = GL_SRC_ALPHA;
    blend.blendDst = GL_ONE_MINUS_SRC_ALPHA;
    blend.depthMask = false;
    blend.cullFace = false;
    GlState refraction = entry;  // lit, neither fogged nor blended beyond the timeline's
    refraction.lighting = true;
    const Object& drawnFur = scene.objects[2];
    // The shell count the pass reports is used both for each shell's look and for the expected
    // order of items.
    const int32_t shells = drawnFur.lastFrame.furShellsDrawn;
    ASSERT_GT(shells, 0);

    std::vector<DrawPass> passes;
    int32_t shell = 0;
    for (const DrawItem& item : scene.lastFrame.items) {
        const std::string name = scene.objects[size_t(item.object)].asset.name;
        SCOPED_TRACE(name);
        passes.push_back(item.pass);
        GlState want;
        switch (item.pass) {
        case DrawPass::Opaque: want = opaque; break;
        case DrawPass::Blended: want = blend; break;
        case DrawPass::Refraction: want = refraction; break;
        case DrawPass::FurShell: {
            // Lightly fogged, unlit, alpha-blended and depth-written in the shell's colour.
            const FurShellLook look = furShellLook(drawnFur, ++shell, shells);
            want = blend;
            want.lighting = false;
            want.depthMask = true;
            want.cullFace = true;
            want.colour = {look.grey, look.grey, look.grey, look.alpha};
            break;
        }
        // The pass was already pushed, so an unexpected terrain item also makes the order check
        // fail.
        case DrawPass::Terrain: ADD_FAILURE() << "no terrain in this scene"; continue;
        }
        EXPECT_EQ(glStateDifferences(want, item.state), "") << "pass " << int(item.pass);
    }
    // The expected order: four opaque items, then the blended object, every fur shell in turn, and
    // the refracting object last.
    std::vector<DrawPass> order(4, DrawPass::Opaque);  // three copies and the furry object
    order.push_back(DrawPass::Blended);
    order.insert(order.end(), size_t(shells), DrawPass::FurShell);
    order.push_back(DrawPass::Refraction);
    EXPECT_EQ(passes, order);
    ASSERT_FALSE(scene.lastFrame.items.empty());
    // After the last item the pass only turns lighting off and gives the timeline its
    // blending and colour back, which the refracting object already had.
    GlState last = scene.lastFrame.items.back().state;
    EXPECT_EQ(glStateDifferences(refraction, last), "");
    last.lighting = false;
    EXPECT_EQ(glStateDifferences(last, probeGlState()), "");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Directly: the object renderer, handed a record of what OpenGL has, leaves
    // OpenGL as the record says, whatever the object draws.
    struct Case {
        const char* what;
        GlState state;
        bool clientArrays;  // vertex and normal arrays on at entry
    };
    // Each case starts from a default record with 2D texturing on and changes only what its lambda
    // sets.
    auto with = [](auto change) {
        GlState s;
        s.texture2d = true;
        change(s);
        return s;
    };
    // Five entry states. The flag also turns on the vertex and normal arrays, to check that the
    // renderer leaves client arrays as it found them.
    const Case cases[] = {
        {"blend on", with([](GlState& s) {
             s.blend = true;
             s.blendSrc = GL_ONE;
             s.blendDst = GL_ONE;
         }), false},
        {"blend off, no depth writes", with([](GlState& s) { s.depthMask = false; }), true},
        {"fog on, lit", with([](GlState& s) {
             s.fog = true;
             s.fogColour = {0.3f, 0.2f, 0.1f, 1.0f};
             s.lighting = true;
         }), false},
        {"replace mode, lit", with([](GlState& s) {
             s.textureEnv = GL_REPLACE;
             s.lighting = true;
         }), true},
        {"a colour, no culling, no texturing", with([](GlState& s) {
             s.colour = {0.2f, 0.4f, 0.6f, 0.8f};
             s.cullFace = false;
             s.texture2d = false;
         }), false},
    };
    struct Style {
        const char* what;
        void (*apply)(Object&, GLuint texture, GLuint env);
    };
    // Four effect styles, each drawing through a different texturing path; every style is combined
    // with every case.
    const Style styles[] = {
        {"textured", [](Object& o, GLuint t, GLuint) {
             o.effects.textureMap.on = true;
             o.effects.textureMap.texture = t;
         }},
        {"textured with an environment map", [](Object& o, GLuint t, GLuint e) {
             o.effects.textureMap.on = true;
             o.effects.textureMap.texture = t;
             o.effects.envMap.on = true;
             o.effects.envMap.texture = e;
             o.effects.envMap.planeS = {0.5f, 0, 0, 0};
             o.effects.envMap.planeT = {0, 0.5f, 0, 0};
         }},
        {"gloss-mapped", [](Object& o, GLuint t, GLuint) {
             o.effects.textureMap.on = true;
             o.effects.glossMap.on = true;
             o.effects.glossMap.texture = t;
         }},
        {"toon with a smooth silhouette", [](Object& o, GLuint, GLuint) {
             o.effects.toon.on = true;
             o.effects.silhouette.width = 3;
             o.effects.silhouette.smooth = true;
         }},
    };
    // The modelview comes from the pass scene's camera at frame 0. The one-light plain scene gives
    // drawObject a frame view read from OpenGL.
    const Matrix4 modelview = cameraMatrix(scene, 0);
    Scene plain;
    plain.lights.resize(1);
    LightTable lights{};
    lights[0] = {2, -5, 3};
    // Each combination runs twice: once with the capabilities detected from the driver, and once
    // with an empty capability record, so the renderer's path without extensions is checked too.
    for (bool driverCaps : {true, false}) {
        if (driverCaps) detectCapabilities();
        else GlCaps = GlCapsRecord{};
        for (const Style& style : styles)
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.what) + ", " + style.what + (driverCaps ? ", driver" : ", no extensions"));
                Object o = box("DIRECT");
                style.apply(o, texture, env);
                applyState(c.state);
                if (c.clientArrays) {
                    glEnableClientState(GL_VERTEX_ARRAY);
                    glEnableClientState(GL_NORMAL_ARRAY);
                }
                // The item's record is read back from live OpenGL. This assert separates a probe
                // that misreads OpenGL from a renderer that leaves the wrong state.
                const DrawItem item = glprobe::itemFromGl(modelview, 0, lights);
                ASSERT_EQ(glStateDifferences(c.state, item.state), "") << "the probe misreads OpenGL";
                const ClientArrays arrays = clientArrays();
                // The draw counter must grow by exactly one, or the state checks below would pass
                // for an object that was never drawn.
                const uint32_t drawn = objectsDrawn;
                // Push and pop keep the loaded modelview from leaking into the next case.
                glPushMatrix();
                glLoadMatrixf(modelview.m);
                drawObject(o, frameViewFromGl(plain, 0, 0), item);
                glPopMatrix();
                EXPECT_EQ(objectsDrawn, drawn + 1) << "the object was not drawn";
                EXPECT_EQ(glStateDifferences(item.state, probeGlState()), "");
                EXPECT_TRUE(clientArrays() == arrays);
                expectUnitsAsTheRendererKeepsThem();
                EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
                // Both arrays are turned off after every case, so the next case starts with them
                // off whatever its flag.
                glDisableClientState(GL_VERTEX_ARRAY);
                glDisableClientState(GL_NORMAL_ARRAY);
            }
    }
    // Leaves OpenGL and the capability record as plain as possible for later tests: an empty
    // capability record, the default state record, lighting off, and the three textures deleted.
    GlCaps = GlCapsRecord{};
    applyState(GlState{});
    glDisable(GL_LIGHTING);
    glDeleteTextures(1, &texture);
    glDeleteTextures(1, &fur);
    glDeleteTextures(1, &env);
}

}  // namespace
}  // namespace passtest
