// The player's terrain upload in a real (offscreen) GL context: the generated
// picture arrives as an RGBA texture with the opacity's alpha, repeating.
#include <GL/gl.h>

#include "core/graphics.h"
#include "terrain_fixture.h"

using namespace terraintest;

TEST(TerrainUpload, MaterialTextureCarriesTheOpacity) {
    // A GL context must exist before the upload and the texture queries below.
    ensureGlWindow(64, 64);
    detectCapabilities();
    freshState();
    // The text already has CRLF endings, because it goes straight to the reader with no conversion
    // step.
    std::string bytes = "[LODTERRAIN]\r\nPARAM=HILLS,16,16,8,1,0.8,0.6,0,2,0.5,10,10,2,0\r\n";
    MemFile file;
    LoadBytes(file, bytes.data(), bytes.size());
    SceneSectionInput input;
    // The player's own services send the terrain picture to GL instead of to the fixture's
    // recorder.
    input.services = playerSceneServices();
    testing::internal::CaptureStderr();
    SceneParseResult result = parseSceneSectionsFrom(file, input);
    testing::internal::GetCapturedStderr();
    CloseFile(file);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(MaterialList.size(), 1u);
    const Material& m = MaterialList[0];
    EXPECT_TRUE(m.hasAlpha);
    ASSERT_NE(m.texture, 0);
    // The terrain's object, the last in scene 0, must use the same GL name as the material.
    EXPECT_EQ(SceneList[0].objects.back().effects.textureMap.texture, GLuint(m.texture));
    glBindTexture(GL_TEXTURE_2D, GLuint(m.texture));
    GLint w = 0, h = 0, wrap = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(wrap, GL_REPEAT);
    std::vector<uint8_t> rgba(16 * 16 * 4);
    // Rows are read with no padding, so the texture fills exactly 16 x 16 x 4 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Compression may touch the colours, never this alpha.
    for (size_t i = 0; i < 256; ++i) EXPECT_NEAR(rgba[4 * i + 3], 128, 1) << i;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The texture is deleted so that later tests sharing the context do not find it.
    glDeleteTextures(1, reinterpret_cast<const GLuint*>(&m.texture));
}
