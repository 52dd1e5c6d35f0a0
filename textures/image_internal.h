// Internals shared by the packed image decoder and encoder (not for other modules).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "textures/image.h"

// Values of temporary space that synthesis of a w x h region needs.
size_t haarScratchSize(int w, int h);

// One synthesis level over the top-left w x h region of an array arrayWidth
// values wide; scratch holds haarScratchSize(w, h) values.
void haarLevel(double* a, long arrayWidth, int w, int h, double* scratch);

// haarSynthesis with caller-kept scratch of haarScratchSize(w, h) values, so
// that the channels of one picture share it.
void haarSynthesisScratch(double* array, long arrayWidth, int w, int h, int levels,
                          double* scratch);

// An uninitialised array of doubles from makeImageWorkArray; null when the
// memory is not there (the decoder then reports the picture as too large).
struct ImageWorkFree {
    void operator()(double* p) const;
};
using ImageWorkArray = std::unique_ptr<double[], ImageWorkFree>;
ImageWorkArray makeImageWorkArray(uint64_t count);

// Body layout of a header: where the quantiser tables and each channel's two
// streams start, and the bytes the whole file needs. Sizes are 64-bit because
// the counts come from the file.
struct ImageLayout {
    uint64_t tableOffset = ImageHeaderSize;
    uint64_t symbolOffset[3] = {};
    uint64_t symbolBytes[3] = {};
    uint64_t valueOffset[3] = {};
    uint64_t valueBytes[3] = {};
    uint64_t fileBytes = 0;
};

// Needs a header that passed imageCheckHeader.
ImageLayout imageLayout(const ImageHeader& header);
