// Packed images from the resource files: load the file, decode it from memory, report faults.
#include <cstdio>
#include <span>

#include "resources/files.h"
#include "textures/image.h"

// The whole file is decoded from memory, and the file is closed before any fault is reported.
// Faults go to stderr under the resource name; allocate is passed on to imageDecode unchanged.
bool imageLoad(std::vector<uint8_t>& pixels, ImageHeader& header, const char* name, bool allocate) {
    MemFile file;
    LoadFile(file, name);
    std::span<const uint8_t> bytes(MemFileBytes(file), size_t(MemFileRemaining(file)));
    std::string error;
    bool ok = imageDecode(bytes, header, pixels, allocate, error);
    CloseFile(file);
    if (!ok) std::fprintf(stderr, "packed image \"%s\": %s\n", name, error.c_str());
    return ok;
}

bool imageReadHeader(const char* name, ImageHeader& header) {
    MemFile file;
    LoadFile(file, name);
    std::span<const uint8_t> bytes(MemFileBytes(file), size_t(MemFileRemaining(file)));
    // Only the header is parsed; imageCheckHeader is not applied here.
    bool ok = imageParseHeader(bytes, header);
    CloseFile(file);
    if (!ok) {
        // On a short file, header is reset to its defaults.
        header = ImageHeader{};
        std::fprintf(
            stderr, "packed image \"%s\": the file has %zu bytes, fewer than the %zu-byte header\n",
            name, bytes.size(), ImageHeaderSize);
    }
    return ok;
}
