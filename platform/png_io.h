// PNG files and PNG bytes in memory, through libpng; the only place that calls it.
// Snapshots, exports and tests use the file functions (8-bit pixels converted to the
// channels asked for); the image tool uses the memory functions, which keep a file's
// own layout so that it decides how to turn 16-bit samples into 8 bits.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// zlib's compression levels: 1 is fastest (exported frames, read back once by a
// video tool), 9 the smallest. The default is libpng's own choice.
constexpr int PngDefaultCompression = -1;
constexpr int PngFastCompression = 1;

// Pixels are 8-bit, rows top to bottom, channels 1 (grey), 3 (RGB) or 4 (RGBA).
// Safe to call from several threads at once for different files.
bool writePng(const std::string& path, int width, int height, int channels, const uint8_t* pixels,
              int compressionLevel = PngDefaultCompression);

// Reads any PNG and converts it to `channels` (1, 3 or 4). False with a message in
// `error` when the file is missing or not a PNG.
bool readPng(const std::string& path, int channels, int& width, int& height, std::vector<uint8_t>& pixels,
             std::string& error);

// A PNG as stored: grey or R, G, B, then alpha when the file has one, in 8-bit or
// 16-bit samples (palettes expanded, nothing else converted; alpha is straight).
struct PngImage {
    int width = 0;
    int height = 0;
    bool colour = false;
    bool alpha = false;
    bool sixteen = false;
    std::vector<uint8_t> samples8;    // when !sixteen: width x height x channels()
    std::vector<uint16_t> samples16;  // when sixteen
    int channels() const { return (colour ? 3 : 1) + (alpha ? 1 : 0); }
};

// Decodes PNG bytes. A picture wider or taller than maxSide is refused before its
// pixels are decoded. False with a message in `error` ("PNG: ..." from libpng).
bool readPngBytes(std::span<const uint8_t> bytes, int maxSide, PngImage& image, std::string& error);

// Encodes 8-bit grey (1 channel) or RGB (3) pixels, rows top first.
bool writePngBytes(int width, int height, int channels, const uint8_t* pixels, std::vector<uint8_t>& bytes,
                   std::string& error);
