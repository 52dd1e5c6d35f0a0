// Packed images: reads the production's wavelet picture files into plain pixel
// arrays (grey bytes, or B, G, R, 0 per pixel). Turning pixels into OpenGL
// textures is the material code's job; writing packed files is image_encode.h's.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The first 36 bytes of a packed image file, little-endian, unaligned.
// Channel 1 and 2 fields are used by 24-bit files only.
struct ImageHeader {
    uint8_t tag[3] = {};           // not interpreted by the decoder
    uint16_t width = 0;            // pixels
    uint16_t height = 0;           // pixels
    uint8_t bitsPerPixel = 0;      // 8: one grey channel; 24: Y, U, V
    uint8_t levels = 0;            // L: the transform has L + 1 levels
    uint32_t symbolCount[3] = {};  // 2-bit symbols per channel
    uint32_t valueCount[3] = {};   // stored magnitudes per channel
    uint8_t valueBits[3] = {};     // bits per stored magnitude, 1..8
};

constexpr size_t ImageHeaderSize = 36;
constexpr int ImageMaxLevels = 16;

// Channels a header's depth stands for: 1 for 8-bit, 3 for 24-bit, else 0.
int imageChannels(const ImageHeader& header);

// Bytes of decoded pixels: width x height for 8-bit, width x height x 4 for 24-bit.
size_t imagePixelBytes(const ImageHeader& header);

// Reads the 36 header bytes without judging them. False when fewer than 36 bytes.
bool imageParseHeader(std::span<const uint8_t> bytes, ImageHeader& header);

// Checks a header on its own (depth, levels, sizes, value widths). Returns an
// empty text when sound, else what is wrong.
std::string imageCheckHeader(const ImageHeader& header);

// Decodes a whole packed image file held in memory. On success `header` is the
// file's header and `pixels` holds imagePixelBytes(header) bytes (resized when
// `allocate`; otherwise it must already be that large). On failure returns
// false with the fault in `error`, leaves `pixels` as it was and zeroes `header`.
bool imageDecode(std::span<const uint8_t> file, ImageHeader& header, std::vector<uint8_t>& pixels,
                 bool allocate, std::string& error);

// Loads a packed image through the resource files (disk or data package).
// A missing, truncated or inconsistent file is reported on standard error with
// its name; the result is then false, `pixels` unchanged and `header` zeroed.
bool imageLoad(std::vector<uint8_t>& pixels, ImageHeader& header, const char* name, bool allocate);

// Reads only the header of a packed image; false (message on standard error,
// header zeroed) when the file is missing or shorter than a header.
bool imageReadHeader(const char* name, ImageHeader& header);

// Inverse Haar transform in place over the top-left w x h region of an array
// arrayWidth values wide, recursing `levels` times into the top-left quarter.
// Where a detail is 0 the two output values are blended towards the
// neighbouring low values to soften block edges. w and h must be divisible by
// 2^(levels + 1).
void haarSynthesis(std::span<double> array, int arrayWidth, int w, int h, int levels);

// Output rounding: 0 at or below 0 (and for NaN, which a zero or denormal
// scale can produce), 255 at or above 255, else the nearest integer with halves
// to even. Branch-free so that the decoder's loops over it vectorise.
inline uint8_t imageByte(double v) {
    v = v > 0 ? v : 0;
    v = v < 255 ? v : 255;
    // Adding and removing 1.5 * 2^52 rounds to an integer, halves to even, in
    // the default rounding mode; exact for 0 <= v <= 255.
    constexpr double magic = 6755399441055744.0;
    return uint8_t(int((v + magic) - magic));
}
