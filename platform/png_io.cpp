// PNG reading and writing through libpng's simplified interface, which keeps its
// error jumps inside; only a chosen compression level needs the full interface, and
// its jump stays in one small function here.
#include "platform/png_io.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

png_uint_32 formatFor(int channels) {
    switch (channels) {
        case 1: return PNG_FORMAT_GRAY;
        case 4: return PNG_FORMAT_RGBA;
        default: return PNG_FORMAT_RGB;
    }
}

png_image emptyImage() {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    return image;
}

int colourTypeFor(int channels) {
    switch (channels) {
        case 1: return PNG_COLOR_TYPE_GRAY;
        case 4: return PNG_COLOR_TYPE_RGB_ALPHA;
        default: return PNG_COLOR_TYPE_RGB;
    }
}

// libpng's error handler jumps back here; nothing in this function owns anything,
// so the jump leaks nothing (the caller frees the structs and closes the file).
bool writeRowsAtLevel(png_structp png, png_infop info, FILE* file, int width, int height, int channels,
                      const uint8_t* pixels, int level) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, colourTypeFor(channels), PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The same colour chunk the simplified writer puts in 8-bit files.
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_set_compression_level(png, level);
    // At fast levels one cheap filter keeps most of the gain of trying all five
    // filters on every row, at a fraction of the time.
    if (level <= 3) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    const size_t stride = size_t(width) * size_t(channels);
    for (int y = 0; y < height; ++y) png_write_row(png, pixels + size_t(y) * stride);
    png_write_end(png, info);
    return true;
}

bool writePngAtLevel(const std::string& path, int width, int height, int channels, const uint8_t* pixels,
                     int level) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && writeRowsAtLevel(png, info, file, width, height, channels, pixels, level);
    png_destroy_write_struct(&png, &info);
    ok = std::fclose(file) == 0 && ok;
    if (!ok) std::remove(path.c_str());
    return ok;
}

}  // namespace

bool writePng(const std::string& path, int width, int height, int channels, const uint8_t* pixels,
              int compressionLevel) {
    if (width <= 0 || height <= 0 || !pixels) return false;
    if (compressionLevel != PngDefaultCompression)
        return writePngAtLevel(path, width, height, channels, pixels, std::clamp(compressionLevel, 0, 9));
    png_image img = emptyImage();
    img.width = static_cast<png_uint_32>(width);
    img.height = static_cast<png_uint_32>(height);
    img.format = formatFor(channels);
    int ok = png_image_write_to_file(&img, path.c_str(), 0, pixels, 0, nullptr);
    png_image_free(&img);
    return ok != 0;
}

bool readPng(const std::string& path, int channels, int& width, int& height, std::vector<uint8_t>& pixels,
             std::string& error) {
    png_image img = emptyImage();
    if (!png_image_begin_read_from_file(&img, path.c_str())) {
        error = path + ": " + img.message;
        png_image_free(&img);
        return false;
    }
    img.format = formatFor(channels);
    width = static_cast<int>(img.width);
    height = static_cast<int>(img.height);
    pixels.assign(PNG_IMAGE_SIZE(img), 0);
    if (!png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr)) {
        error = path + ": " + img.message;
        png_image_free(&img);
        return false;
    }
    return true;
}

bool readPngBytes(std::span<const uint8_t> bytes, int maxSide, PngImage& out, std::string& error) {
    png_image image = emptyImage();
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = std::string("PNG: ") + image.message;
        return false;
    }
    // Ask for the file's own layout, so that libpng converts nothing: an 8-bit
    // request from a 16-bit file would gamma-encode it (the simplified interface
    // takes 16-bit samples as linear), and one without alpha would blend colours
    // onto a background.
    const bool colour = image.format & PNG_FORMAT_FLAG_COLOR;
    const bool alpha = image.format & PNG_FORMAT_FLAG_ALPHA;
    const bool sixteen = image.format & PNG_FORMAT_FLAG_LINEAR;
    image.format = (colour ? PNG_FORMAT_FLAG_COLOR : 0) | (alpha ? PNG_FORMAT_FLAG_ALPHA : 0) |
                   (sixteen ? PNG_FORMAT_FLAG_LINEAR : 0);
    if (image.width > png_uint_32(maxSide) || image.height > png_uint_32(maxSide)) {
        png_image_free(&image);
        error = "PNG is larger than " + std::to_string(maxSide) + " pixels on a side";
        return false;
    }
    PngImage result;
    result.width = int(image.width);
    result.height = int(image.height);
    result.colour = colour;
    result.alpha = alpha;
    result.sixteen = sixteen;
    const size_t samples = size_t(image.width) * image.height * size_t(result.channels());
    if (sixteen)
        result.samples16.resize(samples);
    else
        result.samples8.resize(samples);
    void* buffer = sixteen ? static_cast<void*>(result.samples16.data()) : result.samples8.data();
    if (!png_image_finish_read(&image, nullptr, buffer, 0, nullptr)) {
        error = std::string("PNG: ") + image.message;
        png_image_free(&image);
        return false;
    }
    // 16-bit samples with alpha come premultiplied; undo that.
    if (sixteen && alpha) {
        const int n = result.channels();
        for (size_t i = 0; i < samples; i += size_t(n)) {
            const uint32_t a = result.samples16[i + size_t(n) - 1];
            for (int c = 0; c + 1 < n; ++c) {
                uint32_t v = result.samples16[i + size_t(c)];
                result.samples16[i + size_t(c)] = uint16_t(a ? std::min<uint32_t>(65535, (v * 65535u + a / 2) / a) : 0);
            }
        }
    }
    out = std::move(result);
    return true;
}

bool writePngBytes(int width, int height, int channels, const uint8_t* pixels, std::vector<uint8_t>& bytes,
                   std::string& error) {
    png_image image = emptyImage();
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = channels == 1 ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, pixels, 0, nullptr)) {
        error = std::string("PNG: ") + image.message;
        return false;
    }
    bytes.resize(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, 0, nullptr)) {
        error = std::string("PNG: ") + image.message;
        return false;
    }
    bytes.resize(size);
    return true;
}
