// PNG files for snapshots, exports and tools (libpng). Pixels are 8-bit, rows top
// to bottom, channels 1 (grey), 3 (RGB) or 4 (RGBA).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

bool writePng(const std::string& path, int width, int height, int channels, const uint8_t* pixels);

// Reads any PNG and converts it to `channels` (1, 3 or 4). False with a message in
// `error` when the file is missing or not a PNG.
bool readPng(const std::string& path, int channels, int& width, int& height, std::vector<uint8_t>& pixels,
             std::string& error);
