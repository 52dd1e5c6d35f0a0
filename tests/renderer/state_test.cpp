// drawObject leaves the GL state as it found it, for every combination of maps and
// styles under every capability set, starting from a state that is not the default
// wherever the renderer's record of the state has a say.
#include <GL/gl.h>
#include <GL/glext.h>

#include <map>

#include "renderer_fixture.h"
#include "render/stats.h"

namespace rendertest {
namespace {

using StateMap = std::map<std::string, std::vector<double>>;

// Reads each state into the map under a fixed name, so two captures compare value by value.
StateMap captureState() {
    StateMap s;
    // Enables are stored as 0 or 1.
    auto enabled = [&](const char* name, GLenum cap) { s[name] = {double(glIsEnabled(cap))}; };
    // A four-slot buffer is read and the first n values kept, so n must not exceed 4.
    auto ints = [&](const char* name, GLenum what, int n = 1) {
        GLint v[4] = {};
        glGetIntegerv(what, v);
        s[name].assign(v, v + n);
    };
    auto floats = [&](const char* name, GLenum what, int n) {
        GLfloat v[4] = {};
        glGetFloatv(what, v);
        s[name].assign(v, v + n);
    };
    // Texture enables and environment values belong to the active unit and the coordinate array to
    // the client unit, so both are switched before this runs; keys carry the unit prefix.
    auto unitState = [&](const std::string& unit) {
        for (auto [name, cap] : {std::pair{"texture2d", GL_TEXTURE_2D}, {"texture1d", GL_TEXTURE_1D},
                                 {"texgenS", GL_TEXTURE_GEN_S}, {"texgenT", GL_TEXTURE_GEN_T},
                                 {"coordArray", GL_TEXTURE_COORD_ARRAY}})
            s[unit + name] = {double(glIsEnabled(cap))};
        // The combine entries are read even when the mode is not combine, since the renderer may
        // leave them changed.
        for (auto [name, what] : {std::pair{"env", GL_TEXTURE_ENV_MODE}, {"combineRgb", GL_COMBINE_RGB_ARB},
                                  {"source2", GL_SOURCE2_RGB_ARB}, {"operand2", GL_OPERAND2_RGB_ARB}}) {
            GLint v = 0;
            glGetTexEnviv(GL_TEXTURE_ENV, what, &v);
            s[unit + name] = {double(v)};
        }
    };
    for (auto [name, cap] : {std::pair{"lighting", GL_LIGHTING}, {"blend", GL_BLEND}, {"fog", GL_FOG},
                             {"lineSmooth", GL_LINE_SMOOTH}, {"cullFace", GL_CULL_FACE},
                             {"depthTest", GL_DEPTH_TEST}, {"vertexArray", GL_VERTEX_ARRAY},
                             {"normalArray", GL_NORMAL_ARRAY}, {"colourArray", GL_COLOR_ARRAY}})
        enabled(name, cap);
    ints("blendSrc", GL_BLEND_SRC);
    ints("blendDst", GL_BLEND_DST);
    ints("depthMask", GL_DEPTH_WRITEMASK);
    // The units the renderer leaves selected are recorded themselves, before the loop below
    // switches them.
    ints("activeUnit", GL_ACTIVE_TEXTURE_ARB);
    ints("clientUnit", GL_CLIENT_ACTIVE_TEXTURE_ARB);
    ints("polygonMode", GL_POLYGON_MODE, 2);
    ints("cullFaceMode", GL_CULL_FACE_MODE);
    floats("fogColour", GL_FOG_COLOR, 4);
    floats("colour", GL_CURRENT_COLOR, 4);
    floats("lineWidth", GL_LINE_WIDTH, 1);
    // Read both units through the real entry points, whatever the capability set says.
    GLint active = 0, client = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE_ARB, &client);
    // Fetched from the driver directly because GlCaps.activeTexture and clientActiveTexture are
    // null under the no-multitexture set.
    auto activeFn = reinterpret_cast<ActiveTextureFn>(getProcAddress("glActiveTextureARB"));
    auto clientFn = reinterpret_cast<ActiveTextureFn>(getProcAddress("glClientActiveTextureARB"));
    for (int u = 0; u < 2; ++u) {
        activeFn(GLenum(GL_TEXTURE0_ARB + u));
        clientFn(GLenum(GL_TEXTURE0_ARB + u));
        unitState("unit" + std::to_string(u) + ".");
    }
    // Restores the saved units so capturing does not change the state it records.
    activeFn(GLenum(active));
    clientFn(GLenum(client));
    return s;
}

// One style of object per bit.
enum Style : unsigned {
    // One bit per style; AllStyles is 2 to the 8th, one past the largest combination, and bounds
    // the loop.
    Textured = 1, Env = 2, EnvLinear = 4, Gloss = 8, Toon = 16, Silhouette = 32, Smooth = 64, Replace = 128,
    AllStyles = 256
};

TEST_F(RendererTest, EveryCombinationLeavesTheStateItFound) {
    const GLuint tex = solidTexture({200, 100, 50, 255}), env = solidTexture({30, 60, 90, 255}),
                 gloss = solidTexture({255, 255, 255, 128});
    // The ramp's red runs 0, 60, 120, 180.
    const GLuint ramp = makeTexture(4, 1, [](int x, int) { return Rgba{uint8_t(x * 60), 0, 0, 255}; },
                                    GL_TEXTURE_1D);
    Scene scene;
    scene.lights.resize(1);
    LightTable lights{};
    lights[0] = {0, 0, 5};
    for (CapSet caps : AllCapSets) {
        selectCaps(caps);
        // Each combination runs once entering with blending off and once with it on, since the
        // renderer's record of the blend state must follow either.
        for (bool enteringBlended : {false, true}) {
            for (unsigned style = 0; style < AllStyles; ++style) {
                // Linear applies only to an environment map, and smoothing only to a silhouette,
                // so those combinations are skipped.
                if ((style & EnvLinear) && !(style & Env)) continue;
                if ((style & Smooth) && !(style & Silhouette)) continue;
                Object o = quadObject(true);
                o.effects.textureMap.on = style & Textured;
                o.effects.textureMap.texture = tex;
                o.effects.textureMap.env = (style & Replace) ? GL_REPLACE : GL_MODULATE;
                o.effects.envMap.on = style & Env;
                o.effects.envMap.texture = env;
                o.effects.envMap.linear = (style & EnvLinear) ? 1 : 0;
                o.effects.envMap.planeS = {0.5f, 0, 0, 0};
                o.effects.envMap.planeT = {0, 0.5f, 0, 0};
                o.effects.glossMap.on = style & Gloss;
                o.effects.glossMap.texture = gloss;
                o.effects.toon.on = style & Toon;
                o.effects.toon.ramp = ramp;
                o.effects.silhouette.width = (style & Silhouette) ? 3 : 0;
                o.effects.silhouette.smooth = style & Smooth;

                // A state unlike the renderer's own choices wherever its record of the
                // state has a say; lines are at the player's fixed width, which the
                // silhouette departs from.
                enteringBlended ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
                // A blend function and colour the renderer would not pick, so any restore to its
                // own defaults shows as a change.
                glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA);
                glEnable(GL_FOG);
                const GLfloat fog[4] = {0.1f, 0.2f, 0.3f, 1};
                glFogfv(GL_FOG_COLOR, fog);
                glEnable(GL_LIGHTING);
                glColor4f(0.2f, 0.4f, 0.6f, 0.8f);
                glLineWidth(1.0f);
                // Depth writes are off when entering blended, so both values of the mask are
                // checked.
                glDepthMask(enteringBlended ? GL_FALSE : GL_TRUE);
                const StateMap before = captureState();
                drawAhead(o, scene, 0, lights);
                const StateMap after = captureState();
                // Both maps come from captureState, so every name in before is also in after.
                for (const auto& [name, value] : before)
                    EXPECT_EQ(after.at(name), value)
                        << name << " changed: caps " << capSetName(caps) << ", style " << style
                        << (enteringBlended ? ", blended" : "");
                // Stops at the first GL error, naming the set and style; glGetError also clears
                // the flag for the next round.
                ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << capSetName(caps) << ", style " << style;
            }
        }
    }
    // Fog, lighting and the depth mask set in the loop are put back for later tests.
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glDepthMask(GL_TRUE);
}

}  // namespace
}  // namespace rendertest
