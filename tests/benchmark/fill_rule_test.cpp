// The fill rule of the full-screen polygon: one that cannot change a pixel is not
// drawn, counted with an occlusion query as --fill counts.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "core/graphics.h"
#include "platform/display.h"
#include "gl_pass_fixture.h"
#include "script_builders.h"
#include "test_support.h"
#include "timeline/interpreter.h"

namespace {
using benchtest::H;
using benchtest::poly;
using benchtest::state;
using benchtest::W;
}  // namespace

class FullScreenPolygon : public benchtest::GlPass {};

namespace {
using GenQueriesFn = void (*)(GLsizei, GLuint*);
using BeginQueryFn = void (*)(GLenum, GLuint);
using EndQueryFn = void (*)(GLenum);
using GetQueryObjectuivFn = void (*)(GLuint, GLenum, GLuint*);

// The fragments one timeline frame draws, counted with an occlusion query.
struct SampleCounter {
    GenQueriesFn gen = reinterpret_cast<GenQueriesFn>(getProcAddress("glGenQueriesARB"));
    BeginQueryFn begin = reinterpret_cast<BeginQueryFn>(getProcAddress("glBeginQueryARB"));
    EndQueryFn end = reinterpret_cast<EndQueryFn>(getProcAddress("glEndQueryARB"));
    GetQueryObjectuivFn get = reinterpret_cast<GetQueryObjectuivFn>(getProcAddress("glGetQueryObjectuivARB"));
    bool ready() const { return gen && begin && end && get; }
    GLuint count(TimelineScript& script) {
        GLuint q = 0, samples = 0;
        gen(1, &q);
        begin(GL_SAMPLES_PASSED_ARB, q);
        runTimeline(script, FrameInputs{0, 0, W, H, nullptr}, true, FirstMainLayer, LastMainLayer);
        end(GL_SAMPLES_PASSED_ARB);
        get(q, GL_QUERY_RESULT_ARB, &samples);
        return samples;
    }
};
}  // namespace

// Alpha 0 added or mixed in changes no pixel: not drawn. Anything else still is, and
// both leave the same state behind.
TEST_F(FullScreenPolygon, ThatChangesNothingIsNotDrawn) {
    SampleCounter counter;
    ASSERT_TRUE(counter.ready());
    struct Case {
        const char* what;
        std::vector<Effect> effects;
        GLuint samples;
    };
    const Case cases[] = {
        {"added with alpha 0", {state("BLEND", 1), state("BLENDFUNC", 1), poly(0)}, 0},
        {"mixed with alpha 0", {state("BLEND", 1), state("BLENDFUNC", 0), poly(0)}, 0},
        {"added with alpha below 0", {state("BLEND", 1), state("BLENDFUNC", 1), poly(-0.2f)}, 0},
        {"added with a little alpha", {state("BLEND", 1), state("BLENDFUNC", 1), poly(0.01f)}, W * H},
        {"opaque, alpha 0 but no blending", {state("BLEND", 0), poly(0)}, W * H},
        {"alpha 0 weighing the destination by the source colour", {state("BLEND", 1), state("BLENDFUNC", 4), poly(0)},
         W * H},
        {"alpha 0 while writing the stencil",
         {state("STENCIL", 0), state("BLEND", 1), state("BLENDFUNC", 1), poly(0), state("STENCIL", -1)}, W * H},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimelineScript script;
        script.endFrame = 10;
        script.tracks = {trackOn(0, 0, 10, c.effects)};
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_LIGHTING);
        glMatrixMode(GL_PROJECTION);
        EXPECT_EQ(counter.count(script), c.samples);
        // What the command leaves behind, drawn or not (the end of the pass resets the rest).
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        glDisable(GL_LIGHTING);
    }
}
