// PNG (through platform/png_io.h) and binary PGM/PPM reading and writing for the
// packed image tool.
#include "textures/image_io.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/disk_file.h"
#include "platform/png_io.h"

namespace {

// The match ignores case, so the suffix must be given in lower case; for example, "A.PGM" matches
// ".pgm".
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

    // A comment runs to the end of its line, and the line break after it is then skipped as white
    // space.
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

    // Only decimal digits are read. Stopping above 1000000 keeps v from overflowing, and the
    // caller later narrows the range to 65535.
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
    // P5 holds grey samples and P6 holds R, G, B samples.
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
    // A maxval above 255 means two bytes per sample, with the high byte first.
    const size_t sampleBytes = maxval > 255 ? 2 : 1;
    const size_t samples = size_t(w) * h * channels;
    // The check before the skipped byte guarantees that r.pos is at most bytes.size(), so this
    // subtraction cannot wrap.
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
        // Samples above maxval are clamped to it.
        if (v > maxval) v = maxval;
        // Other maxima scale to 0..255, rounding to the nearest; for example, 512 out of 1023
        // gives (130560 + 511) / 1023 = 128.
        picture.pixels[i] = maxval == 255 ? uint8_t(v) : uint8_t((v * 255 + maxval / 2) / maxval);
    }
    return true;
}

std::vector<uint8_t> encodePnm(const PlainPicture& picture) {
    char head[64];
    // The output always uses maxval 255, and any channel count other than 1 is written as P6.
    int n = std::snprintf(head, sizeof head, "P%c\n%d %d\n255\n", picture.channels == 1 ? '5' : '6',
                          picture.width, picture.height);
    std::vector<uint8_t> out(head, head + n);
    out.insert(out.end(), picture.pixels.begin(), picture.pixels.end());
    return out;
}

bool decodePng(std::span<const uint8_t> bytes, PlainPicture& picture, std::string& error) {
    PngImage png;
    if (!readPngBytes(bytes, 65535, png, error)) return false;
    const int inChannels = png.channels();
    const size_t count = size_t(png.width) * png.height;
    picture.width = png.width;
    picture.height = png.height;
    picture.channels = png.colour ? 3 : 1;
    picture.pixels.resize(count * picture.channels);
    // Alpha is dropped; 16-bit samples scale 0..65535 to 0..255, to the nearest.
    for (size_t i = 0; i < count; ++i) {
        for (int c = 0; c < picture.channels; ++c) {
            // The source stride is the PNG's own channel count, so the first picture.channels
            // samples of each pixel are kept and any alpha is skipped.
            const size_t at = i * inChannels + c;
            picture.pixels[i * picture.channels + c] =
                png.sixteen ? uint8_t((uint32_t(png.samples16[at]) * 255 + 32767) / 65535) : png.samples8[at];
        }
    }
    return true;
}

bool encodePng(const PlainPicture& picture, std::vector<uint8_t>& bytes, std::string& error) {
    return writePngBytes(picture.width, picture.height, picture.channels, picture.pixels.data(), bytes, error);
}

bool readPictureFile(const std::string& path, PlainPicture& picture, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!readDiskFile(path, bytes, error)) {
        error = "cannot read " + path + ": " + error;
        return false;
    }
    static const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The 8-byte PNG signature selects the PNG decoder; anything else goes to the PNM decoder,
    // which rejects what it cannot read.
    bool ok = bytes.size() >= 8 && std::memcmp(bytes.data(), pngSignature, 8) == 0
                  ? decodePng(bytes, picture, error)
                  : decodePnm(bytes, picture, error);
    if (!ok) error = path + ": " + error;
    return ok;
}

bool writePictureFile(const std::string& path, const PlainPicture& picture, std::string& error) {
    std::vector<uint8_t> bytes;
    // Only the extension decides the format, and any other path is written as PNG.
    if (endsWith(path, ".pgm") || endsWith(path, ".ppm")) {
        bool wantColour = endsWith(path, ".ppm");
        if (!wantColour && picture.channels != 1) {
            error = path + ": a colour picture cannot be written as PGM; use .ppm or .png";
            return false;
        }
        if (wantColour && picture.channels == 1) {
            PlainPicture rgb{picture.width, picture.height, 3, {}};
            rgb.pixels.reserve(picture.pixels.size() * 3);
            // Each grey byte becomes three equal R, G, B bytes.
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
    // A failure to open the file or to write it both give the same message.
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
