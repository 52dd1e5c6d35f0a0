// The material table, the MATERIALS section and texture upload.
#include "textures/material.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/graphics.h"
#include "core/quit_poll.h"
#include "resources/files.h"
#include "textures/material_pixels.h"

std::vector<Material> MaterialList;

namespace {

// Magnification has no mipmap modes, so each nearest-based minification filter maps to GL_NEAREST
// and every other one maps to GL_LINEAR. For example, GL_LINEAR_MIPMAP_NEAREST gives GL_LINEAR.
GLenum magFilterFor(GLenum minFilter) {
    return (minFilter == GL_NEAREST || minFilter == GL_NEAREST_MIPMAP_NEAREST ||
            minFilter == GL_NEAREST_MIPMAP_LINEAR)
               ? GL_NEAREST
               : GL_LINEAR;
}

// Compression is chosen first and replaces only the unsized GL_RGBA and GL_RGB. The depth setting
// then touches only those same two values, so a compressed choice survives it. Sized formats from
// the section, such as GL_RGBA4, pass through unchanged. For example, GL_RGB with compression
// allowed and supported under Bits16 gives GL_COMPRESSED_RGB_ARB.
GLenum internalFormatFor(GLenum format, bool allowCompression) {
    if (allowCompression && GlCaps.textureCompression) {
        if (format == GL_RGBA) format = GL_COMPRESSED_RGBA_ARB;
        else if (format == GL_RGB) format = GL_COMPRESSED_RGB_ARB;
    }
    if (LauncherSettings.textureDepth == TextureDepth::Bits16) {
        if (format == GL_RGBA) format = GL_RGBA4;
        else if (format == GL_RGB) format = GL_RGB4;
    } else if (LauncherSettings.textureDepth == TextureDepth::Bits32) {
        if (format == GL_RGBA) format = GL_RGBA8;
        else if (format == GL_RGB) format = GL_RGB8;
    }
    return format;
}

// A new bound texture with the wrap and filters every upload sets.
GLuint newTexture(GLenum minFilter, GLenum wrap) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // Plain GL_CLAMP lets linear filtering blend in the border colour at the edges, so edge
    // clamping replaces it where the driver has it.
    if (wrap == GL_CLAMP && GlCaps.edgeClamp) wrap = GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrap));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrap));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magFilterFor(minFilter)));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    return tex;
}

// Steps shared by every upload once the pixels are R, G, B, A with their final
// alpha: the size limit, the texture object, wrap, filters, format and mipmaps.
int32_t uploadRgba(std::vector<uint8_t>& rgba, int32_t width, int32_t height, GLenum format, GLenum minFilter,
                   GLenum wrap, bool allowCompression) {
    // A reported limit of 0 or below falls back to MaxTextureSizeCap.
    int32_t maxSize = GlCaps.maxTextureSize > 0 ? GlCaps.maxTextureSize : MaxTextureSizeCap;
    // An oversized picture is scaled to a square of maxSize on both sides, whatever its aspect.
    // For example, 4096 x 1024 with a limit of 2048 becomes 2048 x 2048.
    if (width > maxSize || height > maxSize) {
        std::vector<uint8_t> scaled(static_cast<size_t>(maxSize) * maxSize * 4);
        // gluScaleImage reads with the unpack alignment and writes with the pack alignment, so
        // both are set to tightly packed rows.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gluScaleImage(GL_RGBA, width, height, GL_UNSIGNED_BYTE, rgba.data(), maxSize, maxSize, GL_UNSIGNED_BYTE,
                      scaled.data());
        // The swap replaces the caller's vector with the scaled pixels. When called from
        // addMaterial, the prepared pixels themselves change.
        rgba.swap(scaled);
        width = height = maxSize;
    }
    // This is set again because the scaling branch may not have run.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLuint tex = newTexture(minFilter, wrap);
    GLenum internal = internalFormatFor(format, allowCompression);
    // Only GL_NEAREST and GL_LINEAR upload a single level. Any other minification filter samples
    // mipmaps, so gluBuild2DMipmaps builds the whole chain.
    if (minFilter == GL_NEAREST || minFilter == GL_LINEAR)
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba.data());
    else
        gluBuild2DMipmaps(GL_TEXTURE_2D, static_cast<GLint>(internal), width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                          rgba.data());
    // The new texture is left bound to GL_TEXTURE_2D.
    return static_cast<int32_t>(tex);
}

// Smallest of start, 2 x start, 4 x start, ... that is not below `size`.
int32_t powerAtLeast(int32_t start, int32_t size) {
    // The 2^30 bound stops the doubling before int32_t overflows. For example, start 256 and size
    // 1920 step through 256, 512, 1024 and 2048, giving 2048.
    int32_t v = start;
    while (v < size && v < (1 << 30)) v *= 2;
    return v;
}

// One instance lives for a whole section. A keyword on a PARAM line changes the value for that
// line and every later line until another keyword replaces it.
struct ParamDefaults {
    GLenum format = GL_RGBA;
    GLenum filter = 0;  // set from GlCaps when the section starts
    GLenum wrap = GL_REPEAT;
};

// Fields 3, 4 and 5 hold format, filter and wrap. A word that matches nothing leaves the earlier
// value. Indexing is in range because forEachMaterialLine passes only lines with at least nine
// values.
void parseKeywords(const std::vector<std::string>& v, ParamDefaults& d) {
    static const struct {
        const char* word;
        GLenum format;
    } formats[] = {{"RGBA", GL_RGBA}, {"RGB", GL_RGB},     {"RGBA4", GL_RGBA4},
                   {"RGB4", GL_RGB4}, {"RGBA8", GL_RGBA8}, {"RGB8", GL_RGB8}};
    // Matching is on whole strings, so "RGBA" never selects GL_RGBA4.
    for (const auto& f : formats)
        if (v[3] == f.word) d.format = f.format;
    // MIP takes whatever minification filter GlCaps chose. NORMAL is linear only with hardware
    // acceleration.
    if (v[4] == "MIP") d.filter = GlCaps.minFilter;
    else if (v[4] == "NORMAL") d.filter = GlCaps.hardwareAccelerated ? GL_LINEAR : GL_NEAREST;
    else if (v[4] == "NEAREST") d.filter = GL_NEAREST;
    if (v[5] == "REPEAT") d.wrap = GL_REPEAT;
    else if (v[5] == "CLAMP") d.wrap = GL_CLAMP;
}

// Field 0 is the name, 2 the size, 6 the alpha, 7 invert and 8 compression.
void addMaterial(const std::vector<std::string>& v, const ParamDefaults& d, int32_t windowWidth, int32_t windowHeight,
                 MaterialPixels* pixels) {
    Material m;
    m.name = v[0].substr(0, MaterialNameMax);
    const std::string& size = v[2];
    uint8_t alpha = alphaByte(parseFloatValue(v[6]));
    bool invert = parseFloatValue(v[7]) != 0.0f;
    bool compress = parseFloatValue(v[8]) != 0.0f;
    if (pixels) {
        // A source that produced no pixels leaves texture 0, but the material is still appended.
        if (!pixels->rgba.empty())
            m.texture = uploadRgba(pixels->rgba, pixels->width, pixels->height, d.format, d.filter, d.wrap, compress);
    } else {
        int32_t w, h;
        // A size of "?" in windowed mode takes the texture limit on both sides. In full screen it
        // takes the next power-of-two multiple of 256 across and of 128 down that covers the
        // window. For example, 1280 x 720 gives 2048 x 1024.
        if (size == "?") {
            if (LauncherSettings.windowed) {
                w = h = GlCaps.maxTextureSize;
            } else {
                w = powerAtLeast(256, windowWidth);
                h = powerAtLeast(128, windowHeight);
            }
        } else {
            w = h = parseIntValue(size);
        }
        // A side of 0 or below after this limit leaves the material without a texture.
        w = std::min(w, GlCaps.maxTextureSize);
        h = std::min(h, GlCaps.maxTextureSize);
        if (w > 0 && h > 0) {
            // An empty picture: black, to be filled by the timeline's grabs.
            const uint8_t shade = invert ? 255 : 0;
            const uint8_t colour[4] = {shade, shade, shade, alpha};
            m.texture = uploadSolidTexture(colour, w, h, d.format, d.filter, d.wrap, compress);
        }
    }
    // Blending is needed for a masked picture or a line alpha below 255.
    m.hasAlpha = materialIsMasked(v) || alpha < 255;
    MaterialList.push_back(std::move(m));
}
}  // namespace

// This is a linear search for the first exact match. A lookup name must already be in the stored
// form, truncated to MaterialNameMax.
int32_t findMaterial(const std::string& name) {
    for (size_t i = 0; i < MaterialList.size(); ++i)
        if (MaterialList[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

int32_t uploadTexture(const uint8_t* pixels, int32_t width, int32_t height, GLenum format, GLenum minFilter,
                      GLenum wrap, uint8_t alpha, bool rgbSource, bool invert, bool allowCompression) {
    // Returns 0, meaning no texture, for an empty size or null pixels.
    if (width <= 0 || height <= 0 || !pixels) return 0;
    std::vector<uint8_t> rgba;
    // Converting into a local buffer keeps the caller's pixels unchanged and gives uploadRgba a
    // vector it may swap.
    toRgba(pixels, static_cast<size_t>(width) * height, rgbSource, alpha, invert, rgba);
    return uploadRgba(rgba, width, height, format, minFilter, wrap, allowCompression);
}

int32_t uploadSolidTexture(const uint8_t rgba[4], int32_t width, int32_t height, GLenum format, GLenum minFilter,
                           GLenum wrap, bool allowCompression) {
    if (width <= 0 || height <= 0) return 0;
    const GLenum internal = internalFormatFor(format, allowCompression);
    const bool mipmapped = minFilter != GL_NEAREST && minFilter != GL_LINEAR;
    const bool compressed = internal == GL_COMPRESSED_RGBA_ARB || internal == GL_COMPRESSED_RGB_ARB;
    // The fills below write only level 0 of an uncompressed texture. Mipmaps and compressed images
    // need real pixels, so those cases take the general path.
    if (mipmapped || compressed) {
        // Rare and small: the general path builds the levels or the compressed image.
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) std::memcpy(&pixels[i], rgba, 4);
        return uploadRgba(pixels, width, height, format, minFilter, wrap, allowCompression);
    }
    // One colour scales to itself: a size past the limit is only cut.
    const int32_t maxSize = GlCaps.maxTextureSize > 0 ? GlCaps.maxTextureSize : MaxTextureSizeCap;
    width = std::min(width, maxSize);
    height = std::min(height, maxSize);
    const GLuint tex = newTexture(minFilter, wrap);
    // Null data allocates level 0 without content; the fill follows.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    // The driver's clear is used only when GlCaps holds it as a non-null function.
    if (GlCaps.clearTexImage) {
        GlCaps.clearTexImage(tex, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return static_cast<int32_t>(tex);
    }
    // Without the driver's fill, bands of rows from one small buffer: a window's grab
    // texture is 2048 x 2048, and a whole picture in memory first took most of start-up.
    const int32_t bandRows = std::max(1, std::min(height, (1 << 18) / (width * 4)));
    std::vector<uint8_t> band(static_cast<size_t>(width) * bandRows * 4);
    for (size_t i = 0; i < band.size(); i += 4) std::memcpy(&band[i], rgba, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The last band is cut to the rows that remain.
    for (int32_t y = 0; y < height; y += bandRows)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, width, std::min(bandRows, height - y), GL_RGBA, GL_UNSIGNED_BYTE,
                        band.data());
    return static_cast<int32_t>(tex);
}

int32_t makeToonRamp(float r, float g, float b) {
    uint8_t texels[64 * 4];
    for (int i = 0; i < 64; ++i) {
        // There are four steps of 16, 16, 24 and 8 texels. With r = 1 the red bytes run 0, 100,
        // 230, 255.
        float f = i < 16 ? 0.0f : i < 32 ? 100.0f : i < 56 ? 230.0f : 255.0f;
        texels[4 * i] = static_cast<uint8_t>(static_cast<int>(r * f));
        texels[4 * i + 1] = static_cast<uint8_t>(static_cast<int>(g * f));
        texels[4 * i + 2] = static_cast<uint8_t>(static_cast<int>(b * f));
        texels[4 * i + 3] = 255;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_1D, tex);
    // Nearest filtering keeps hard steps between the bands, and clamping stops the ends from
    // wrapping into each other.
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GlCaps.edgeClamp ? GL_CLAMP_TO_EDGE : GL_CLAMP);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    return static_cast<int32_t>(tex);
}

// The prepared pixels are taken by value, so each entry can be emptied once it is uploaded.
void loadMaterials(const char* definitionFile, int32_t windowWidth, int32_t windowHeight,
                   std::vector<MaterialPixels> prepared) {
    ParamDefaults defaults;
    // The filter default is reset on each load. Format and wrap start from ParamDefaults.
    defaults.filter = GlCaps.hardwareAccelerated ? GL_LINEAR : GL_NEAREST;
    size_t next = 0;  // the prepared pixels come in the order of their lines
    forEachMaterialLine(definitionFile, [&](const std::string& line, const std::vector<std::string>& values) {
        pollQuit();
        parseKeywords(values, defaults);
        if (!materialHasPixels(values)) {
            addMaterial(values, defaults, windowWidth, windowHeight, nullptr);
            return;
        }
        // The prepared list holds only pixel lines, in file order, so next advances in step with
        // them. A line whose text differs is made here instead. next stays put, so later lines are
        // compared with the same prepared entry.
        if (next < prepared.size() && prepared[next].line == line) {
            addMaterial(values, defaults, windowWidth, windowHeight, &prepared[next]);
            prepared[next] = MaterialPixels{};  // uploaded: its memory is not needed again
            ++next;
            return;
        }
        // With no prepared match, the pixels are made on this thread just before upload.
        MaterialPixels made;
        makeMaterialPixels(line, values, made);
        addMaterial(values, defaults, windowWidth, windowHeight, &made);
    });
}
