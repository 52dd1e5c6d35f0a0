// PNG reading and writing through libpng's simplified interface.
#include "platform/png_io.h"

#include <png.h>

#include <cstring>

namespace {
png_uint_32 formatFor(int channels) {
    switch (channels) {
        case 1: return PNG_FORMAT_GRAY;
        case 4: return PNG_FORMAT_RGBA;
        default: return PNG_FORMAT_RGB;
    }
}
}  // namespace

bool writePng(const std::string& path, int width, int height, int channels, const uint8_t* pixels) {
    if (width <= 0 || height <= 0 || !pixels) return false;
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(width);
    img.height = static_cast<png_uint_32>(height);
    img.format = formatFor(channels);
    int ok = png_image_write_to_file(&img, path.c_str(), 0, pixels, 0, nullptr);
    png_image_free(&img);
    return ok != 0;
}

bool readPng(const std::string& path, int channels, int& width, int& height, std::vector<uint8_t>& pixels,
             std::string& error) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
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
