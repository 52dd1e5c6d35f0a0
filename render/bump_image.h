// The animated bump picture: every frame the height picture is scrolled four ways,
// the copies are averaged in pairs on whole 32-bit pixels, and the result goes into
// the bump texture (its inverse into the second one for the emboss emulation).
#pragma once
#include <GL/gl.h>

#include <cstdint>
#include <vector>

// Average of two RGBA pixels held as 32-bit words: each channel loses its low bit and
// the carry out of the top byte is dropped, so alpha can come out halved. Cheap and
// the pictures were made with it, so it is kept.
inline uint32_t averagePixels(uint32_t p, uint32_t q) { return ((p & 0xFEFEFEFEu) + (q & 0xFEFEFEFEu)) >> 1; }

// The picture of `frame` from `picture` (width x height RGBA bytes, sides powers of
// two) into `out` (resized to match).
void animateBumpPicture(const std::vector<uint8_t>& picture, int32_t width, int32_t height, int32_t frame,
                        std::vector<uint8_t>& out);

// RGB bytes turned to 255 - value, alpha kept.
void invertPictureColours(std::vector<uint8_t>& pixels);

// Puts width x height RGBA bytes at (0, 0) of `texture`; sides beyond the largest
// texture or the texture itself are cut. Texture 0 (none) is left alone. Binding
// and unpack state are put back.
void uploadImage(const uint8_t* pixels, int32_t width, int32_t height, GLuint texture);
