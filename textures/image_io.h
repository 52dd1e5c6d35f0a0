// Plain picture files for the packed image tool: PNG (through platform/png_io.h) and
// binary PGM/PPM, read into and written from 8-bit grey or R, G, B pixels.
// Packing and unpacking is image_encode.h's and image.h's job.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Rows top first, `channels` bytes per pixel: 1 grey, or 3 R, G, B.
struct PlainPicture {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<uint8_t> pixels;
};

// Reads a PNG or a binary PGM (P5) / PPM (P6), told apart by their first bytes.
// Alpha is dropped, 16-bit samples and other PNM maxima are scaled to 8 bits,
// palettes expanded. False with a message in `error` otherwise.
bool readPictureFile(const std::string& path, PlainPicture& picture, std::string& error);

// Writes a PNG, or binary PGM/PPM when the path ends with ".pgm" or ".ppm"
// (a grey picture written as PPM repeats its grey; a colour one cannot be PGM).
bool writePictureFile(const std::string& path, const PlainPicture& picture, std::string& error);

// PNG in memory, as the benchmark compares against it.
bool decodePng(std::span<const uint8_t> bytes, PlainPicture& picture, std::string& error);
bool encodePng(const PlainPicture& picture, std::vector<uint8_t>& bytes, std::string& error);

// PGM/PPM in memory (P5 or P6, maxval 1..65535).
bool decodePnm(std::span<const uint8_t> bytes, PlainPicture& picture, std::string& error);
std::vector<uint8_t> encodePnm(const PlainPicture& picture);
