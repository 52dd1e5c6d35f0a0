// Fuzz target: the packed image decoder on arbitrary bytes, allocating and into a fixed buffer.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "textures/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    ImageHeader header;
    std::vector<uint8_t> pixels;
    std::string error;
    if (imageDecode(bytes, header, pixels, true, error)) {
        if (pixels.size() != imagePixelBytes(header) || !error.empty()) std::abort();
    } else if (error.empty() || header.width != 0 || !pixels.empty()) {
        std::abort();
    }
    // A caller's buffer: written only on success, never resized.
    std::vector<uint8_t> fixed(4096, 0x5A);
    bool ok = imageDecode(bytes, header, fixed, false, error);
    if (fixed.size() != 4096) std::abort();
    if (!ok) {
        for (uint8_t b : fixed)
            if (b != 0x5A) std::abort();
    }
    return 0;
}
