// The animated bump picture: the 32-bit pair averaging with its lost bits, a small
// picture at a chosen frame against pixels worked out by hand, and the uploads into
// the bump textures (the inverse only without DOT3).
#include <cstring>
#include <random>

#include "bump_fixture.h"
#include "render/bump_image.h"
#include "render/bump_vectors.h"

namespace bumptest {
namespace {

TEST(BumpImage, PairAveragingDropsLowBitsAndTheTopCarry) {
    struct Case {
        uint32_t p, q, want;
    } cases[] = {
        {0x00000000u, 0x00000000u, 0x00000000u},
        {0x02040608u, 0x04060810u, 0x0305070Cu},
        {0x00000001u, 0x00000001u, 0x00000000u},  // low bits are lost
        {0x000000FFu, 0x000000FFu, 0x000000FEu},  // no carry into the next byte
        {0x000000F0u, 0x000000D0u, 0x000000E0u},  // a byte sum over 255 still averages
        {0xFF000000u, 0xFF000000u, 0x7E000000u},  // the carry out of alpha is lost
        {0x80000000u, 0x80000000u, 0x00000000u},
    };
    for (const Case& c : cases) EXPECT_EQ(averagePixels(c.p, c.q), c.want) << std::hex << c.p << " " << c.q;
}

TEST(BumpImage, FrameZeroIsThePictureThroughTheAveraging) {
    for (auto [w, h] : {std::pair{1, 1}, {4, 2}, {16, 16}, {64, 8}}) {
        std::mt19937 rng(uint32_t(w * 31 + h));
        std::vector<uint8_t> picture(size_t(w) * h * 4);
        for (uint8_t& b : picture) b = uint8_t(rng());
        std::vector<uint8_t> out;
        animateBumpPicture(picture, w, h, 0, out);
        ASSERT_EQ(out.size(), picture.size());
        for (size_t i = 0; i < picture.size(); ++i) {
            // Colour channels lose their low bit; alpha its low and top bits.
            const uint8_t want = uint8_t(picture[i] & ((i % 4 == 3) ? 0x7E : 0xFE));
            ASSERT_EQ(out[i], want) << w << " x " << h << " byte " << i;
        }
    }
}

// At frame 30 the scrolls are A = (5, -6), (2, 8); B = (6, 2), (-7, 4);
// C = A by (-4, 4), B by (3, -5). On a 4 x 4 picture that folds to
// C(x, y) = avg(avg(H(x+1, y+2), H(x+2, y)), avg(H(x+1, y+1), H(x, y+3))).
TEST(BumpImage, SmallPictureAtAChosenFrame) {
    std::vector<uint8_t> picture;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) picture.insert(picture.end(), {uint8_t(x * 64 + y * 16), 10, 0, 255});
    std::vector<uint8_t> out;
    animateBumpPicture(picture, 4, 4, 30, out);
    struct Case {
        int x, y;
        uint8_t red;
    } cases[] = {
        {0, 0, 88},   // avg(avg(96, 128), avg(80, 48))
        {1, 0, 152},  // avg(avg(160, 192), avg(144, 112))
        {2, 3, 152},  // avg(avg(208, 48), avg(192, 160))
        {3, 3, 88},   // avg(avg(16, 112), avg(0, 224))
    };
    for (const Case& c : cases) {
        const size_t at = (size_t(c.y) * 4 + size_t(c.x)) * 4;
        EXPECT_EQ(out[at], c.red) << c.x << ", " << c.y;
        EXPECT_EQ(out[at + 1], 10) << "green is even and flat";
        EXPECT_EQ(out[at + 3], 126) << "alpha 255 comes out as 126";
    }
}

TEST_F(BumpTest, AnimatedPictureGoesIntoTheBumpTexturesEachFrame) {
    std::vector<uint8_t> picture;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) picture.insert(picture.end(), {uint8_t(x * 30), uint8_t(y * 30), 90, 200});
    for (bool dot3 : {true, false}) {
        selectCaps(capSets()[dot3 ? 0 : 1]);
        const uint8_t mark = 77;
        // Bump textures larger than the picture: only the picture's corner changes.
        const GLuint bump = solidTexture({mark, mark, mark, mark}, 16);
        const GLuint inverse = solidTexture({mark, mark, mark, mark}, 16);
        Object o = quad();
        o.effects.bump.picture = picture;
        o.effects.bump.pictureWidth = o.effects.bump.pictureHeight = 8;
        makeBumped(o, bump, inverse);
        ASSERT_EQ(o.effects.bump.pictureWidth, 8) << "set-up kept the picture";
        for (int32_t frame : {0, 45}) {
            computeBumpVectors(o, o.asset.vertices, frame, 0, LightTable{});
            std::vector<uint8_t> want;
            animateBumpPicture(picture, 8, 8, frame, want);
            int w = 0, h = 0;
            const std::vector<uint8_t> first = textureImage(bump, w, h);
            const std::vector<uint8_t> second = textureImage(inverse, w, h);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    for (int k = 0; k < 4; ++k) {
                        const size_t t = (size_t(y) * 16 + size_t(x)) * 4 + size_t(k);
                        const bool inside = x < 8 && y < 8;
                        const uint8_t p = inside ? want[(size_t(y) * 8 + size_t(x)) * 4 + size_t(k)] : mark;
                        ASSERT_EQ(first[t], p) << "frame " << frame << " at " << x << ", " << y;
                        // The inverse (RGB only) is made for the emboss emulation alone.
                        const uint8_t q = (inside && !dot3) ? (k == 3 ? p : uint8_t(255 - p)) : mark;
                        ASSERT_EQ(second[t], q) << "frame " << frame << " at " << x << ", " << y
                                                << (dot3 ? " with DOT3" : " without DOT3");
                    }
        }
        glDeleteTextures(1, &bump);
        glDeleteTextures(1, &inverse);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(BumpTest, UploadCutsToTheLargestTextureAndToTheTextureAndKeepsUnpackState) {
    const GLuint t = solidTexture({0, 0, 0, 0}, 8);
    std::vector<uint8_t> px;
    for (int i = 0; i < 16 * 4; ++i) px.insert(px.end(), {uint8_t(i), uint8_t(i + 1), uint8_t(i + 2), 255});
    const int32_t saved = GlCaps.maxTextureSize;
    GlCaps.maxTextureSize = 8;  // a 16-wide picture is cut to 8, rows still 16 apart
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    uploadImage(px.data(), 16, 4, t);
    GlCaps.maxTextureSize = saved;
    GLint alignment = 0, rowLength = -1;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    EXPECT_EQ(alignment, 4);
    EXPECT_EQ(rowLength, 0);
    int w = 0, h = 0;
    const std::vector<uint8_t> got = textureImage(t, w, h);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(got[(size_t(y) * 8 + size_t(x)) * 4], uint8_t(y * 16 + x)) << x << ", " << y;
    // A texture smaller than the picture takes its corner.
    const GLuint small = solidTexture({0, 0, 0, 0}, 2);
    uploadImage(px.data(), 16, 4, small);
    const std::vector<uint8_t> corner = textureImage(small, w, h);
    EXPECT_EQ(corner[0], 0);
    EXPECT_EQ(corner[4], 1);
    EXPECT_EQ(corner[8], 16);
    EXPECT_EQ(corner[12], 17);
    glDeleteTextures(1, &small);
    uploadImage(px.data(), 16, 4, 0);  // no texture: nothing happens
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glDeleteTextures(1, &t);
}

}  // namespace
}  // namespace bumptest
