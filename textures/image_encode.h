// Packed image encoder: turns grey or R, G, B pixels into a packed image file
// that the decoder of image.h reads back closely. It works on memory only;
// reading and writing PNG or PGM/PPM files is image_io.h's job.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct ImageEncodeOptions {
    bool grey = false;  // store one grey channel even when the input is colour
    int levels = -1;    // L (0..16); -1 takes the largest up to 4 that the size allows
    int quality = 90;   // 1..100; 100 quantises finest
    int valueBits = 8;  // bits per stored magnitude, 1..8
};

// The three header bytes the decoder ignores; our files carry these.
constexpr uint8_t ImageEncoderTag[3] = {'G', 'P', 'K'};

// Encodes width x height pixels of `channels` bytes each (1 grey, 3 R, G, B;
// rows top first). Colour is stored as Y, U, V chosen so that the decoder's
// output conversion gives the colours back. Returns false with a message in
// `error` for sizes or options the format cannot carry.
bool imageEncode(std::span<const uint8_t> pixels, int width, int height, int channels,
                 const ImageEncodeOptions& options, std::vector<uint8_t>& file, std::string& error);

// Forward Haar transform that haarSynthesis inverts exactly (up to rounding)
// where no detail is 0: `levels` + 1 levels over the top-left w x h region of
// an array arrayWidth values wide, finest first. w and h must be divisible by
// 2^(levels + 1).
void haarAnalysis(std::span<double> array, int arrayWidth, int w, int h, int levels);
