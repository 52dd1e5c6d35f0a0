// PNG (libpng's simplified interface, which keeps its error jumps inside) and
// binary PGM/PPM reading and writing for the packed image tool.
#include "textures/image_io.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

bool endsWith(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower((unsigned char)s[s.size() - n + i]) != suffix[i]) return false;
    return true;
}

// A bounds-checked cursor over a PNM header.
struct PnmReader {
    std::span<const uint8_t> b;
    size_t pos = 0;

    void skipSpaceAndComments() {
        while (pos < b.size()) {
            if (b[pos] == '#') {
                while (pos < b.size() && b[pos] != '\n' && b[pos] != '\r') ++pos;
            } else if (std::isspace(b[pos])) {
                ++pos;
            } else {
                break;
            }
        }
    }

    bool number(long& v) {
        skipSpaceAndComments();
        if (pos >= b.size() || !std::isdigit(b[pos])) return false;
        v = 0;
        while (pos < b.size() && std::isdigit(b[pos])) {
            v = v * 10 + (b[pos++] - '0');
            if (v > 1000000) return false;
        }
        return true;
    }
};

}  // namespace

bool decodePnm(std::span<const uint8_t> bytes, PlainPicture& picture, std::string& error) {
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6')) {
        error = "not a binary PGM (P5) or PPM (P6) file";
        return false;
    }
    const int channels = bytes[1] == '5' ? 1 : 3;
    PnmReader r{bytes, 2};
    long w, h, maxval;
    if (!r.number(w) || !r.number(h) || !r.number(maxval)) {
        error = "PGM/PPM header is malformed";
        return false;
    }
    if (w < 1 || h < 1 || w > 65535 || h > 65535 || maxval < 1 || maxval > 65535) {
        error = "PGM/PPM size or maximum value is out of range";
        return false;
    }
    // Exactly one whitespace byte separates the header from the samples.
    if (r.pos >= bytes.size() || !std::isspace(bytes[r.pos])) {
        error = "PGM/PPM header is malformed";
        return false;
    }
    ++r.pos;
    const size_t sampleBytes = maxval > 255 ? 2 : 1;
    const size_t samples = size_t(w) * h * channels;
    if (bytes.size() - r.pos < samples * sampleBytes) {
        error = "PGM/PPM samples are truncated";
        return false;
    }
    picture.width = int(w);
    picture.height = int(h);
    picture.channels = channels;
    picture.pixels.resize(samples);
    const uint8_t* p = bytes.data() + r.pos;
    for (size_t i = 0; i < samples; ++i) {
        long v = sampleBytes == 2 ? (p[2 * i] << 8 | p[2 * i + 1]) : p[i];
        if (v > maxval) v = maxval;
        picture.pixels[i] = maxval == 255 ? uint8_t(v) : uint8_t((v * 255 + maxval / 2) / maxval);
    }
    return true;
}

std::vector<uint8_t> encodePnm(const PlainPicture& picture) {
    char head[64];
    int n = std::snprintf(head, sizeof head, "P%c\n%d %d\n255\n", picture.channels == 1 ? '5' : '6',
                          picture.width, picture.height);
    std::vector<uint8_t> out(head, head + n);
    out.insert(out.end(), picture.pixels.begin(), picture.pixels.end());
    return out;
}

bool decodePng(std::span<const uint8_t> bytes, PlainPicture& picture, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = std::string("PNG: ") + image.message;
        return false;
    }
    // Ask for the file's own layout, so that libpng converts nothing: an
    // 8-bit request from a 16-bit file would gamma-encode it (the simplified
    // interface takes 16-bit samples as linear), and one without alpha would
    // blend colours onto a background.
    const bool colour = image.format & PNG_FORMAT_FLAG_COLOR;
    const bool alpha = image.format & PNG_FORMAT_FLAG_ALPHA;
    const bool sixteen = image.format & PNG_FORMAT_FLAG_LINEAR;
    image.format = (colour ? PNG_FORMAT_FLAG_COLOR : 0) | (alpha ? PNG_FORMAT_FLAG_ALPHA : 0) |
                   (sixteen ? PNG_FORMAT_FLAG_LINEAR : 0);
    if (image.width > 65535 || image.height > 65535) {
        png_image_free(&image);
        error = "PNG is larger than 65535 pixels on a side";
        return false;
    }
    const int inChannels = PNG_IMAGE_PIXEL_CHANNELS(image.format);
    const size_t count = size_t(image.width) * image.height;
    std::vector<uint8_t> buffer8;
    std::vector<uint16_t> buffer16;
    if (sixteen)
        buffer16.resize(count * inChannels);
    else
        buffer8.resize(count * inChannels);
    void* buffer = sixteen ? static_cast<void*>(buffer16.data()) : buffer8.data();
    if (!png_image_finish_read(&image, nullptr, buffer, 0, nullptr)) {
        error = std::string("PNG: ") + image.message;
        png_image_free(&image);
        return false;
    }
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.channels = colour ? 3 : 1;
    picture.pixels.resize(count * picture.channels);
    for (size_t i = 0; i < count; ++i) {
        for (int c = 0; c < picture.channels; ++c) {
            if (!sixteen) {
                picture.pixels[i * picture.channels + c] = buffer8[i * inChannels + c];
                continue;
            }
            // 16-bit samples with alpha come premultiplied; undo that, then
            // scale 0..65535 to 0..255.
            uint32_t v = buffer16[i * inChannels + c];
            if (alpha) {
                uint32_t a = buffer16[i * inChannels + inChannels - 1];
                v = a ? std::min<uint32_t>(65535, (v * 65535u + a / 2) / a) : 0;
            }
            picture.pixels[i * picture.channels + c] = uint8_t((v * 255 + 32767) / 65535);
        }
    }
    return true;
}

bool encodePng(const PlainPicture& picture, std::vector<uint8_t>& bytes, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = picture.channels == 1 ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, picture.pixels.data(), 0, nullptr)) {
        error = std::string("PNG: ") + image.message;
        return false;
    }
    bytes.resize(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.pixels.data(), 0,
                                   nullptr)) {
        error = std::string("PNG: ") + image.message;
        return false;
    }
    bytes.resize(size);
    return true;
}

bool readPictureFile(const std::string& path, PlainPicture& picture, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    static const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    bool ok = bytes.size() >= 8 && std::memcmp(bytes.data(), pngSignature, 8) == 0
                  ? decodePng(bytes, picture, error)
                  : decodePnm(bytes, picture, error);
    if (!ok) error = path + ": " + error;
    return ok;
}

bool writePictureFile(const std::string& path, const PlainPicture& picture, std::string& error) {
    std::vector<uint8_t> bytes;
    if (endsWith(path, ".pgm") || endsWith(path, ".ppm")) {
        bool wantColour = endsWith(path, ".ppm");
        if (!wantColour && picture.channels != 1) {
            error = path + ": a colour picture cannot be written as PGM; use .ppm or .png";
            return false;
        }
        if (wantColour && picture.channels == 1) {
            PlainPicture rgb{picture.width, picture.height, 3, {}};
            rgb.pixels.reserve(picture.pixels.size() * 3);
            for (uint8_t g : picture.pixels) rgb.pixels.insert(rgb.pixels.end(), {g, g, g});
            bytes = encodePnm(rgb);
        } else {
            bytes = encodePnm(picture);
        }
    } else if (!encodePng(picture, bytes, error)) {
        error = path + ": " + error;
        return false;
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
