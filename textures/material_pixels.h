// The pixels of materials made from texture programs and pictures. Nothing here
// touches OpenGL, so the pixels can be made before the display exists (start-up
// makes them on another thread while the window and driver come up).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Pixels made for one MATERIALS line, ready for upload.
struct MaterialPixels {
    std::string line;           // the line they were made from; uploads match on it
    std::vector<uint8_t> rgba;  // R, G, B, A rows; empty when the source gave nothing
    int32_t width = 0, height = 0;
};

// Calls `each` with the text and values of every PARAM line of the MATERIALS section
// that has all nine values, in file order.
void forEachMaterialLine(const char* definitionFile,
                         const std::function<void(const std::string& line, const std::vector<std::string>& values)>& each);

// Alpha 0..1 to a byte, halves to even; values outside 0..1 are held to it.
uint8_t alphaByte(float alpha);

// True for lines whose pixels come from a texture program or a picture (not the
// empty screen-size kind, which the driver fills).
bool materialHasPixels(const std::vector<std::string>& values);

// The line's pixels with its alpha and inversion applied; problems are reported on
// standard error and leave `out.rgba` empty.
void makeMaterialPixels(const std::string& line, const std::vector<std::string>& values, MaterialPixels& out);

// True for lines of a picture with an alpha mask (its size field names the mask).
bool materialIsMasked(const std::vector<std::string>& values);

// makeMaterialPixels for every line that has pixels, in file order.
std::vector<MaterialPixels> prepareMaterialPixels(const char* definitionFile);

// R,G,B (rgbSource) or R,G,B,A pixels to R,G,B,A with every alpha byte `alpha`.
void toRgba(const uint8_t* pixels, size_t count, bool rgbSource, uint8_t alpha, bool invert,
            std::vector<uint8_t>& rgba);

// A picture as R, G, B, A with alpha `alpha`; false when it cannot be decoded.
bool imagePixels(const char* fileName, uint8_t alpha, bool invert, std::vector<uint8_t>& rgba, int32_t& width,
                 int32_t& height);
// A picture with the alpha of a grey mask of the same size; without a mask, or with
// one that does not fit (reported), the picture is opaque.
bool maskedImagePixels(const char* fileName, const char* maskFileName, bool invert, std::vector<uint8_t>& rgba,
                       int32_t& width, int32_t& height);
