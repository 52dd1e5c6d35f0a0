// The terrain's colour texture: the displaced noise of the heights, tinted, darkened
// by fractal noise and optionally sprinkled with coloured noise.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "core/graphics.h"
#include "core/rounding.h"
#include "render/random.h"
#include "scenes/terrain.h"
#include "textures/gen.h"
#include "textures/gen_ops.h"
#include "textures/material.h"

namespace {
// Upper bound handed to runtimeRandomInt for each noise seed, so every call to terrainTexture
// draws fresh seeds and gives a different texture.
constexpr int32_t SeedRange = 2147483647;
}  // namespace

// A NaN opacity counts as fully opaque. Any other value is clamped to 0..1, scaled to 0..255 and
// rounded, so 0.2 gives 51 and 3.0 gives 255.
uint8_t terrainAlphaByte(float opacity) {
    const float a = std::isnan(opacity) ? 1.0f : std::clamp(opacity, 0.0f, 1.0f);
    return uint8_t(std::clamp(nearest(double(a) * 255.0), 0, 255));
}

int32_t uploadTerrainPicture(const uint8_t* rgb, int32_t w, int32_t h, uint8_t alpha) {
    return uploadTexture(rgb, w, h, GL_RGBA, GlCaps.minFilter, GL_REPEAT, alpha, true, false, true);
}

int32_t terrainTexture(int32_t w, int32_t h, float r, float g, float b, float c, float a, TerrainUploadFn upload) {
    opFractalNoise(2, 32, runtimeRandomInt(SeedRange), 128, 137, 6, false);
    opScaleRgb(3, 3, r, g, b);
    opMix(3, 2, 4, 1.0f, -1.0f);
    // The coloured sprinkle costs an extra noise pass, so it only runs when c is non-zero.
    if (c != 0.0f) {
        opFractalNoise(1, 64, runtimeRandomInt(SeedRange), 256, 140, 4, true);
        opMix(1, 4, 4, c, 1.0f);
    }
    int32_t texture = 0;
    const std::vector<uint8_t>& picture = TexGen.genBuffers[GenResultBuffer];
    // The picture is read as w*h RGB bytes. If no upload function is given, or the result buffer
    // is smaller than that, nothing is uploaded and the texture id stays 0.
    if (upload && picture.size() >= size_t(w) * size_t(h) * 3) texture = upload(picture.data(), w, h, terrainAlphaByte(a));
    // This must come after the upload, because picture refers into the generator's buffers.
    genRelease();
    return texture;
}
