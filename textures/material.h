// Materials: named OpenGL textures declared in the MATERIALS section, made from
// texture programs, packed pictures or empty screen-size textures, and the upload
// of pixels into textures. Making the pixels is the generator's and decoder's job.
#pragma once
#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "textures/material_pixels.h"

// Characters of a material name the MATERIALS section keeps; lookups compare those.
constexpr size_t MaterialNameMax = 100;

struct Material {
    std::string name;       // upper case, at most MaterialNameMax characters
    bool hasAlpha = false;  // drawn with blending: alpha below 255 or an alpha mask
    int32_t texture = 0;    // OpenGL texture name
};

// Filled by loadMaterials (and the terrain set-up); read by the timeline, sprites and scenes.
extern std::vector<Material> MaterialList;

// Index of the first material whose name equals `name`, or -1.
int32_t findMaterial(const std::string& name);

// Parses the MATERIALS section of the definition file and appends its materials.
// Screen-size materials in full screen follow the window's size in pixels. Pixels
// made ahead (prepareMaterialPixels) are uploaded as they are where their line
// still matches; the rest are made now.
void loadMaterials(const char* definitionFile, int32_t windowWidth, int32_t windowHeight,
                   std::vector<MaterialPixels> prepared = {});

// Uploads R,G,B (rgbSource) or R,G,B,A pixels as a texture with every alpha byte set
// to `alpha`; returns the texture name. The caller's pixels are not changed.
int32_t uploadTexture(const uint8_t* pixels, int32_t width, int32_t height, GLenum format, GLenum minFilter,
                      GLenum wrap, uint8_t alpha, bool rgbSource, bool invert, bool allowCompression);

// A texture of one colour (R, G, B, A) without building its pixels in memory: the
// driver fills it where it can, otherwise it is filled in bands of rows.
int32_t uploadSolidTexture(const uint8_t rgba[4], int32_t width, int32_t height, GLenum format, GLenum minFilter,
                           GLenum wrap, bool allowCompression);

// A 64-texel one-dimensional ramp for toon shading.
int32_t makeToonRamp(float r, float g, float b);
