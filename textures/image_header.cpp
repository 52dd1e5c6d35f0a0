// Packed image header: reading the 36 bytes and judging them on their own.
#include <cstdio>

#include "resources/bytes.h"
#include "textures/image.h"

int imageChannels(const ImageHeader& header) {
    // Any other bit depth gives 0 channels, so loops over channels do nothing for a bad header.
    if (header.bitsPerPixel == 8) return 1;
    if (header.bitsPerPixel == 24) return 3;
    return 0;
}

size_t imagePixelBytes(const ImageHeader& header) {
    size_t n = size_t(header.width) * header.height;
    if (header.bitsPerPixel == 8) return n;
    // A 24-bit picture takes four bytes per pixel in the output buffer, not three.
    if (header.bitsPerPixel == 24) return n * 4;
    return 0;
}

bool imageParseHeader(std::span<const uint8_t> bytes, ImageHeader& header) {
    // Only the length is checked; the fields are not validated, and header is left untouched on
    // failure.
    if (bytes.size() < ImageHeaderSize) return false;
    ByteReader r{bytes.data(), ImageHeaderSize};
    ImageHeader h;
    for (int i = 0; i < 3; ++i) h.tag[i] = r.u8();
    h.width = r.u16();
    h.height = r.u16();
    h.bitsPerPixel = r.u8();
    h.levels = r.u8();
    for (int c = 0; c < 3; ++c) h.symbolCount[c] = r.u32();
    for (int c = 0; c < 3; ++c) h.valueCount[c] = r.u32();
    for (int c = 0; c < 3; ++c) h.valueBits[c] = r.u8();
    header = h;
    return true;
}

// Returns an empty string when the header is acceptable, otherwise the first fault found. Levels
// are checked before the shift below, so that shift stays small.
std::string imageCheckHeader(const ImageHeader& h) {
    char text[160];
    if (h.bitsPerPixel != 8 && h.bitsPerPixel != 24) {
        std::snprintf(text, sizeof text, "%d bits per pixel, expected 8 or 24", h.bitsPerPixel);
        return text;
    }
    if (h.levels > ImageMaxLevels) {
        std::snprintf(text, sizeof text, "%d levels, at most %d", h.levels, ImageMaxLevels);
        return text;
    }
    if (h.width == 0 || h.height == 0) {
        std::snprintf(text, sizeof text, "size %dx%d is empty", h.width, h.height);
        return text;
    }
    // Every level halves the size, down to the low-pass band.
    long step = 1L << (h.levels + 1);
    // For example, 4 levels need both sizes divisible by 32.
    if (h.width % step != 0 || h.height % step != 0) {
        std::snprintf(text, sizeof text, "size %dx%d is not divisible by %ld, as %d levels need",
                      h.width, h.height, step, h.levels);
        return text;
    }
    for (int c = 0; c < imageChannels(h); ++c) {
        if (h.valueBits[c] < 1 || h.valueBits[c] > 8) {
            std::snprintf(text, sizeof text, "channel %d stores %d-bit values, expected 1 to 8", c,
                          h.valueBits[c]);
            return text;
        }
    }
    return {};
}
