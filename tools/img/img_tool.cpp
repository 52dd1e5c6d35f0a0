// gltolv-tool img: packs PNG/PGM/PPM pictures into packed images, unpacks them, shows headers.
#include <cstdio>
#include <cstdlib>

#include "resources/bytes.h"
#include "textures/image.h"
#include "textures/image_encode.h"
#include "textures/image_internal.h"
#include "textures/image_io.h"
#include "tools/commands.h"
#include "tools/common/file_io.h"

namespace {

// These lines serve as the command's --help text, and usageError prints each one again with the
// program name in front.
constexpr const char* Usage =
    "img encode IN OUT [--grey] [--levels L] [--quality Q] [--value-bits B]\n"
    "img decode FILE OUT   (OUT: .png, or binary .pgm/.ppm)\n"
    "img info FILE";

// Splits Usage at each '\n' and prints every line indented under "usage:". The exit status is 2,
// the same as for a bad option value.
int usageError(const char* text) {
    std::fprintf(stderr, "gltolv-tool img: %s\nusage:\n", text);
    std::string u = Usage;
    size_t start = 0;
    while (start < u.size()) {
        size_t end = u.find('\n', start);
        if (end == std::string::npos) end = u.size();
        std::fprintf(stderr, "  gltolv-tool %s\n", u.substr(start, end - start).c_str());
        start = end + 1;
    }
    return 2;
}

// Rejects an empty text, trailing characters and values out of range, and leaves value untouched
// on failure. "12x" stops strtol at 'x' and fails; "7" with a range of 1 to 8 gives 7.
bool parseInt(const std::string& text, int low, int high, int& value) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < low || v > high) return false;
    value = int(v);
    return true;
}

int encode(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    ImageEncodeOptions options;
    // Starts at 1 to skip the word "encode". Options may come before, between or after IN and OUT.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--grey") {
            options.grey = true;
        } else if (a == "--levels" || a == "--quality" || a == "--value-bits") {
            if (i + 1 >= args.size()) return usageError((a + " needs a number").c_str());
            // The ++i consumes the number, so it is not collected as a file name.
            const std::string& v = args[++i];
            bool ok = a == "--levels"    ? parseInt(v, 0, ImageMaxLevels, options.levels)
                      : a == "--quality" ? parseInt(v, 1, 100, options.quality)
                                         : parseInt(v, 1, 8, options.valueBits);
            if (!ok) {
                std::fprintf(stderr, "gltolv-tool img: %s \"%s\" must be %s\n", a.c_str(),
                             v.c_str(),
                             a == "--levels"    ? "0 to 16"
                             : a == "--quality" ? "1 to 100"
                                                : "1 to 8");
                return 2;
            }
        } else if (a.size() > 1 && a[0] == '-') {
            return usageError(("unknown option " + a).c_str());
        } else {
            files.push_back(a);
        }
    }
    // Exactly two words must be left after the options, for example "img encode a.png a.out
    // --grey".
    if (files.size() != 2) return usageError("encode needs IN and OUT");
    PlainPicture picture;
    std::string error;
    if (!readPictureFile(files[0], picture, error)) {
        std::fprintf(stderr, "gltolv-tool img: %s\n", error.c_str());
        return 1;
    }
    std::vector<uint8_t> file;
    if (!imageEncode(picture.pixels, picture.width, picture.height, picture.channels, options, file,
                     error)) {
        std::fprintf(stderr, "gltolv-tool img: %s: %s\n", files[0].c_str(), error.c_str());
        return 1;
    }
    if (!writeWholeFile(files[1], file)) {
        std::fprintf(stderr, "gltolv-tool img: cannot write %s\n", files[1].c_str());
        return 1;
    }
    return 0;
}

int decode(const std::vector<std::string>& args) {
    if (args.size() != 3) return usageError("decode needs FILE and OUT");
    std::vector<uint8_t> bytes;
    if (!readInputFile("gltolv-tool img", args[1], bytes)) {
        return 1;
    }
    ImageHeader header;
    std::vector<uint8_t> pixels;
    std::string error;
    if (!imageDecode(bytes, header, pixels, true, error)) {
        std::fprintf(stderr, "packed image \"%s\": %s\n", args[1].c_str(), error.c_str());
        return 1;
    }
    PlainPicture picture{header.width, header.height, imageChannels(header), {}};
    // Grey output is passed through as is. Otherwise each 4-byte pixel is repacked into 3-byte
    // RGB, so decoder bytes 10, 20, 30, 0 become 30, 20, 10.
    if (picture.channels == 1) {
        picture.pixels = std::move(pixels);
    } else {
        // The decoder gives B, G, R, 0.
        picture.pixels.resize(size_t(header.width) * header.height * 3);
        for (size_t i = 0, o = 0; i < pixels.size(); i += 4, o += 3) {
            picture.pixels[o] = pixels[i + 2];
            picture.pixels[o + 1] = pixels[i + 1];
            picture.pixels[o + 2] = pixels[i];
        }
    }
    if (!writePictureFile(args[2], picture, error)) {
        std::fprintf(stderr, "gltolv-tool img: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

void printScales(const std::vector<uint8_t>& bytes, const ImageHeader& h, const ImageLayout& lay,
                 int c) {
    std::printf("  scales (level 0..%d, low-pass):", h.levels);
    // Each channel has levels + 2 doubles of 8 bytes. With levels 3 that is 40 bytes, so channel 2
    // starts at tableOffset + 80. The product is taken in 64 bits before it is narrowed.
    ByteReader scales{bytes.data(), bytes.size(), size_t(lay.tableOffset + uint64_t(c) * (h.levels + 2) * 8)};
    for (int i = 0; i < h.levels + 2; ++i) std::printf(" %g", scales.f64());
    std::printf("\n");
}

int info(const std::vector<std::string>& args) {
    if (args.size() != 2) return usageError("info needs FILE");
    std::vector<uint8_t> bytes;
    if (!readInputFile("gltolv-tool img", args[1], bytes)) {
        return 1;
    }
    ImageHeader h;
    if (!imageParseHeader(bytes, h)) {
        std::fprintf(
            stderr, "packed image \"%s\": the file has %zu bytes, fewer than the %zu-byte header\n",
            args[1].c_str(), bytes.size(), ImageHeaderSize);
        return 1;
    }
    std::printf("file: %s (%zu bytes)\n", args[1].c_str(), bytes.size());
    std::printf("tag: %02x %02x %02x\n", h.tag[0], h.tag[1], h.tag[2]);
    std::printf("size: %d x %d\n", h.width, h.height);
    std::printf("bits per pixel: %d%s\n", h.bitsPerPixel,
                h.bitsPerPixel == 8    ? " (grey)"
                : h.bitsPerPixel == 24 ? " (Y, U, V)"
                                       : "");
    std::printf("levels: %d\n", h.levels);
    // When imageChannels gives 0 for an unexpected bit depth, the header counts of three channels
    // are still shown.
    const int shown = imageChannels(h) ? imageChannels(h) : 3;
    std::string bad = imageCheckHeader(h);
    ImageLayout lay;
    // The layout is computed only when imageCheckHeader finds nothing wrong. Scales are printed
    // only when the file is at least as long as that layout, so the reader stays within bytes.
    if (bad.empty()) lay = imageLayout(h);
    for (int c = 0; c < shown; ++c) {
        std::printf("channel %d: %u symbols, %u values of %d bits\n", c, h.symbolCount[c],
                    h.valueCount[c], h.valueBits[c]);
        if (bad.empty() && lay.fileBytes <= bytes.size()) printScales(bytes, h, lay, c);
    }
    std::vector<uint8_t> pixels;
    std::string error;
    ImageHeader decoded;
    // Whether the file really decodes is settled by a full decode. The header dump above is
    // printed in either case, and a failure exits with 1.
    if (!imageDecode(bytes, decoded, pixels, true, error)) {
        std::printf("status: %s\n", error.c_str());
        return 1;
    }
    std::printf("status: decodes\n");
    return 0;
}

// Each sub-command receives the whole argument list, with its own name still at index 0.
int imgCommand(const std::vector<std::string>& args) {
    if (args.empty()) return usageError("missing sub-command");
    if (args[0] == "encode") return encode(args);
    if (args[0] == "decode") return decode(args);
    if (args[0] == "info") return info(args);
    return usageError(("unknown sub-command " + args[0]).c_str());
}

}  // namespace

const ToolCommand ImgCommand = {"img", Usage, &imgCommand};
