// The capability sets: the driver offers every path, and DOT3 is only kept with the
// combiner and a second texture unit.
#include "renderer_fixture.h"

namespace rendertest {
namespace {

// SetUp has already cleared the disabled set, so each name is queried as the driver reports it,
// and the test expects a driver that offers all eight.
TEST_F(RendererTest, DriverOffersEveryExtensionSoTheFullSetIsTheFastPath) {
    for (const char* name : {"GL_EXT_texture_env_dot3", "GL_ARB_texture_env_dot3", "GL_EXT_texture_env_combine",
                             "GL_ARB_texture_env_combine", "GL_EXT_texture_env_add", "GL_ARB_texture_env_add",
                             "GL_ARB_multitexture", "GL_EXT_compiled_vertex_array"})
        EXPECT_TRUE(extensionSupported(name)) << name;
    // detectCapabilities turns the extension list into the GlCaps flags; with nothing hidden every
    // flag must come out true.
    detectCapabilities();
    EXPECT_TRUE(GlCaps.dot3 && GlCaps.combine && GlCaps.add && GlCaps.multitexture && GlCaps.compiledArrays);
}

TEST_F(RendererTest, MissingExtensionsSelectPathsAndDot3FollowsItsNeeds) {
    // Each case names the extensions hidden before detection and the five flags expected. The rows
    // show that dot3 also drops without combine or multitexture, and that hiding only one of an
    // extension's two names keeps it.
    struct Case {
        std::vector<const char*> without;
        bool dot3, combine, add, multitexture, compiledArrays;
    } cases[] = {
        {{}, true, true, true, true, true},
        {{"GL_EXT_texture_env_dot3", "GL_ARB_texture_env_dot3"}, false, true, true, true, true},
        {{"GL_EXT_texture_env_dot3"}, true, true, true, true, true},  // either name will do
        {{"GL_EXT_texture_env_combine", "GL_ARB_texture_env_combine"}, false, false, true, true, true},
        {{"GL_EXT_texture_env_add", "GL_ARB_texture_env_add"}, true, true, false, true, true},
        {{"GL_ARB_multitexture"}, false, true, true, false, true},
        {{"GL_EXT_compiled_vertex_array"}, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        // Hidden names stay hidden across detections, so the set is emptied before each case;
        // otherwise names from earlier cases would add up.
        clearDisabledExtensions();
        for (const char* name : c.without) disableExtension(name);
        detectCapabilities();
        // Only the first hidden name labels a failure, which is enough to tell the rows apart.
        const std::string what = c.without.empty() ? "nothing" : c.without[0];
        EXPECT_EQ(GlCaps.dot3, c.dot3) << "without " << what;
        EXPECT_EQ(GlCaps.combine, c.combine) << "without " << what;
        EXPECT_EQ(GlCaps.add, c.add) << "without " << what;
        EXPECT_EQ(GlCaps.multitexture, c.multitexture) << "without " << what;
        EXPECT_EQ(GlCaps.compiledArrays, c.compiledArrays) << "without " << what;
    }
    // Leaves the driver's list whole for whatever runs next in this process.
    clearDisabledExtensions();
}

}  // namespace
}  // namespace rendertest
