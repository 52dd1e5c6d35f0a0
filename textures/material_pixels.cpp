/*
 * Turns the MATERIALS section's PARAM lines into R, G, B, A pixel buffers without OpenGL.
 * forEachMaterialLine walks the definition file and passes each complete PARAM line to a callback.
 * makeMaterialPixels picks the source by the line's values: a .TEX texture program run through the
 * generator, a picture, or a picture with a grey mask. It then applies alpha and inversion.
 * prepareMaterialPixels collects the results in file order for loadMaterials to match by line
 * text. The generator is used as genSetSize, genRunTexFile, then genRelease for each program.
 */
#include "textures/material_pixels.h"

#include <algorithm>
#include <cstdio>

#include "core/clock.h"
#include "resources/files.h"
#include "textures/gen.h"
#include "textures/image.h"
#include "textures/material.h"

namespace {

// Only the colour bytes flip, and alpha is kept. An incomplete trailing group of fewer than four
// bytes is skipped.
void invertRgb(std::vector<uint8_t>& rgba) {
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c) rgba[i + c] = static_cast<uint8_t>(255 - rgba[i + c]);
}

// A decoded picture as R, G, B, A (alpha 0): grey is spread to all three colours,
// colour pixels arrive as B, G, R and are turned round.
bool decodeToRgba(const char* fileName, std::vector<uint8_t>& rgba, int32_t& width, int32_t& height) {
    std::vector<uint8_t> pixels;
    ImageHeader header;
    if (!imageLoad(pixels, header, fileName, true)) return false;
    width = header.width;
    height = header.height;
    size_t count = static_cast<size_t>(width) * height;
    rgba.assign(count * 4, 0);
    // Any depth other than 8 is read as four bytes per pixel, B, G, R first.
    if (header.bitsPerPixel == 8) {
        for (size_t i = 0; i < count; ++i) rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = pixels[i];
    } else {
        for (size_t i = 0; i < count; ++i) {
            rgba[4 * i] = pixels[4 * i + 2];
            rgba[4 * i + 1] = pixels[4 * i + 1];
            rgba[4 * i + 2] = pixels[4 * i];
        }
    }
    // A zero-sized picture reports failure even though it decoded.
    return width > 0 && height > 0;
}
}  // namespace

void forEachMaterialLine(const char* definitionFile,
                         const std::function<void(const std::string& line, const std::vector<std::string>& values)>& each) {
    MemFile file;
    LoadFile(file, definitionFile);
    std::string line, section, key;
    std::vector<std::string> values;
    while (file.pos < file.end && !file.ranOut) {
        LineKind kind = LineKind::Key;
        NextDefinitionLine(file, line, kind);
        // A header line only switches the current section. Later lines are kept only while it is
        // exactly "MATERIALS".
        if (kind == LineKind::SectionHeader) {
            section = line;
            continue;
        }
        if (section != "MATERIALS" || line.empty()) continue;
        int count = SplitKeyValues(line, key, values);
        // Lines with fewer than nine values are dropped here, which makes the fixed indexes in the
        // callers valid.
        if (key != "PARAM" || count < 9) continue;
        each(line, values);
    }
    CloseFile(file);
}

// For example, 0.5 gives 127.5, which becomes 128. An alpha of 1.5 gives 255, and -0.2 gives 0.
uint8_t alphaByte(float alpha) { return static_cast<uint8_t>(std::clamp(nearest(alpha * 255.0), 0, 255)); }

// A source of "?" marks the empty screen-size kind. Fewer than three values count as no pixels.
bool materialHasPixels(const std::vector<std::string>& values) { return values.size() > 2 && values[1] != "?"; }

bool materialIsMasked(const std::vector<std::string>& v) {
    // When the source is a picture rather than a program and the size is not "?", the size field
    // is a mask file name.
    return v.size() > 2 && v[1] != "?" && v[1].find(".TEX") == std::string::npos && v[2] != "?";
}

void toRgba(const uint8_t* pixels, size_t count, bool rgbSource, uint8_t alpha, bool invert,
            std::vector<uint8_t>& rgba) {
    rgba.resize(count * 4);
    const size_t step = rgbSource ? 3 : 4;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* s = pixels + i * step;
        rgba[4 * i] = s[0];
        rgba[4 * i + 1] = s[1];
        rgba[4 * i + 2] = s[2];
        rgba[4 * i + 3] = alpha;
    }
    if (invert) invertRgb(rgba);
}

bool imagePixels(const char* fileName, uint8_t alpha, bool invert, std::vector<uint8_t>& rgba, int32_t& width,
                 int32_t& height) {
    if (!decodeToRgba(fileName, rgba, width, height)) {
        rgba.clear();
        return false;
    }
    // The decoded alpha of 0 is replaced with the line's alpha.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = alpha;
    if (invert) invertRgb(rgba);
    return true;
}

bool maskedImagePixels(const char* fileName, const char* maskFileName, bool invert, std::vector<uint8_t>& rgba,
                       int32_t& width, int32_t& height) {
    if (!maskFileName || !*maskFileName) return imagePixels(fileName, 255, invert, rgba, width, height);
    if (!decodeToRgba(fileName, rgba, width, height)) {
        rgba.clear();
        return false;
    }
    std::vector<uint8_t> mask;
    ImageHeader maskHeader;
    bool maskOk = imageLoad(mask, maskHeader, maskFileName, true);
    // A mask that fails to load also yields an opaque picture, but without the message.
    if (maskOk && (maskHeader.bitsPerPixel != 8 || maskHeader.width != width || maskHeader.height != height)) {
        std::fprintf(stderr,
                     "materials: mask %s (%dx%d, %d bits) does not fit picture %s (%dx%d); using the picture "
                     "without mask\n",
                     maskFileName, maskHeader.width, maskHeader.height, maskHeader.bitsPerPixel, fileName, width,
                     height);
        maskOk = false;
    }
    // Each grey mask byte becomes the alpha of the pixel at the same index.
    for (size_t i = 0; i < rgba.size() / 4; ++i) rgba[4 * i + 3] = maskOk ? mask[i] : 255;
    if (invert) invertRgb(rgba);
    return true;
}

void makeMaterialPixels(const std::string& line, const std::vector<std::string>& v, MaterialPixels& out) {
    // The reset means every failing path leaves rgba empty and the sides 0.
    out = MaterialPixels{};
    out.line = line;
    const std::string& source = v[1];
    const std::string& size = v[2];
    const uint8_t alpha = alphaByte(parseFloatValue(v[6]));
    const bool invert = parseFloatValue(v[7]) != 0.0f;
    // ".TEX" anywhere in the source selects a program, and the size field is its side length.
    if (source.find(".TEX") != std::string::npos) {
        const int32_t n = parseIntValue(size);
        if (genSetSize(n, n)) {
            genRunTexFile(source.c_str());
            // The generator's result buffer is read as n x n R, G, B triples.
            toRgba(TexGen.genBuffers[GenResultBuffer].data(), static_cast<size_t>(n) * n, true, alpha, invert,
                   out.rgba);
            out.width = out.height = n;
        } else {
            std::fprintf(stderr, "materials: %s: texture size %d is not a power of two from 2 to %d\n",
                         v[0].substr(0, MaterialNameMax).c_str(), n, GenMaxSize);
        }
        // The generator is released whether or not the size was accepted.
        genRelease();
    } else if (size == "?") {
        imagePixels(source.c_str(), alpha, invert, out.rgba, out.width, out.height);
    } else {
        // Here the size field names the mask, and the line's alpha is not used.
        maskedImagePixels(source.c_str(), size.c_str(), invert, out.rgba, out.width, out.height);
    }
}

std::vector<MaterialPixels> prepareMaterialPixels(const char* definitionFile) {
    std::vector<MaterialPixels> made;
    forEachMaterialLine(definitionFile, [&](const std::string& line, const std::vector<std::string>& values) {
        // Every pixel line gets an entry, even one that failed, so the order matches
        // loadMaterials.
        if (!materialHasPixels(values)) return;
        made.emplace_back();
        makeMaterialPixels(line, values, made.back());
    });
    return made;
}
