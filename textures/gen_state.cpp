// The generator's global state, buffer sizing and the running of .TEX programs.
#include <algorithm>
#include <cstring>

#include "resources/files.h"
#include "textures/gen.h"

// Holds the buffers, their size, the wrap masks and the random seed that every operator reads;
// genSetSize fills it and genRelease empties it.
TexGenState TexGen;
// Holds the program last loaded by genRunProgram; genSetSize sets every list's count back to 0.
TexProgramData TexProgram;

// Largest power of two not above n, limited to 2..GenMaxSize.
static int32_t powerOfTwoAtMost(int32_t n) {
    // Doubling from 2 gives the power of two: n = 300 runs 2, 4, ..., 256 and stops because 512 >
    // 300; n of 0 or 1 still gives 2.
    int32_t side = 2;
    while (side < GenMaxSize && side * 2 <= n) side *= 2;
    return side;
}

bool genSetSize(int32_t width, int32_t height) {
    // Returns true only when both requested sides are kept unchanged; genSetSize(300, 256)
    // allocates 256 by 256 and returns false.
    const int32_t w = powerOfTwoAtMost(width), h = powerOfTwoAtMost(height);
    const size_t bytes = size_t(w) * size_t(h) * 3;
    for (int i = 0; i < GenBufferCount; ++i) {
        std::vector<uint8_t>& buffer = TexGen.genBuffers[i];
        if (i == GenScratchBuffer) {
            // The scratch keeps what resize leaves (old bytes up to the new size, zeros beyond),
            // while assign zeroes every other buffer.
            buffer.resize(bytes);
        } else {
            buffer.assign(bytes, 0);
        }
    }
    for (TexOpList& list : TexProgram.lists) list.count = 0;
    TexGen.genWidth = w;
    TexGen.genHeight = h;
    // The masks act as a modulo because the sides are powers of two: with w = 256 the mask is 255,
    // so x = 260 wraps to 4.
    TexGen.genMaskX = w - 1;
    TexGen.genMaskY = h - 1;
    return w == width && h == height;
}

void genRelease() {
    // Swapping with an empty vector releases the memory itself, which clear would keep.
    for (std::vector<uint8_t>& buffer : TexGen.genBuffers) std::vector<uint8_t>().swap(buffer);
    // A width of 0 makes genPixels return nullptr, so every operator does nothing until genSetSize
    // runs again.
    TexGen.genWidth = 0;
    TexGen.genHeight = 0;
    TexGen.genMaskX = -1;
    TexGen.genMaskY = -1;
}

// Little-endian 32-bit word at offset; bytes beyond the end read as 0.
static uint32_t wordAt(std::span<const uint8_t> bytes, size_t offset) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) {
        // A short input reads as zeros: with 6 bytes, the word at offset 4 takes bytes 4 and 5 and
        // zeros above.
        if (offset + i < bytes.size()) v |= uint32_t(bytes[offset + i]) << (8 * i);
    }
    return v;
}

TexProgramData texProgramFromBytes(std::span<const uint8_t> bytes) {
    TexProgramData program;
    for (int k = 0; k < TexListCount; ++k) {
        TexOpList& list = program.lists[k];
        // Each list starts at TexListBytes times its index: the count word, then one opcode word
        // per slot from base + 4, then the parameter records of 40 bytes each from base + 404.
        const size_t base = TexListBytes * size_t(k);
        list.count = int32_t(wordAt(bytes, base));
        for (int i = 0; i < TexMaxOps; ++i) {
            list.opcode[i] = int32_t(wordAt(bytes, base + 4 + 4 * size_t(i)));
            for (int j = 0; j < TexParamCount; ++j) {
                const uint32_t bits = wordAt(bytes, base + 404 + 40 * size_t(i) + 4 * size_t(j));
                // The bits are copied unchanged into the float, not converted from an integer.
                std::memcpy(&list.params[i][j], &bits, 4);
            }
        }
    }
    return program;
}

static void putWord(std::vector<uint8_t>& out, size_t offset, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) out[offset + i] = uint8_t(v >> (8 * i));
}

std::vector<uint8_t> texProgramToBytes(const TexProgramData& program) {
    // Starts zeroed, so any byte the loops do not write stays 0.
    std::vector<uint8_t> out(TexFileBytes, 0);
    for (int k = 0; k < TexListCount; ++k) {
        const TexOpList& list = program.lists[k];
        const size_t base = TexListBytes * size_t(k);
        putWord(out, base, uint32_t(list.count));
        for (int i = 0; i < TexMaxOps; ++i) {
            putWord(out, base + 4 + 4 * size_t(i), uint32_t(list.opcode[i]));
            for (int j = 0; j < TexParamCount; ++j) {
                uint32_t bits;
                std::memcpy(&bits, &list.params[i][j], 4);
                putWord(out, base + 404 + 40 * size_t(i) + 4 * size_t(j), bits);
            }
        }
    }
    return out;
}

void genRunProgram(std::span<const uint8_t> bytes) {
    // Each list then runs in order, each operation in slot order.
    TexProgram = texProgramFromBytes(bytes);
    for (const TexOpList& list : TexProgram.lists) {
        // A count above the 100 slots runs the 100 slots there are.
        const int32_t n = std::min(list.count, int32_t(TexMaxOps));
        for (int32_t i = 0; i < n; ++i) genExecute(list.opcode[i], list.params[i]);
    }
}

void genRunTexFile(const char* name) {
    MemFile file;
    LoadFile(file, name);
    // ReadBytes fills whatever the file lacks with zeros.
    std::vector<uint8_t> bytes(TexFileBytes);
    ReadBytes(file, bytes.data(), int32_t(TexFileBytes));
    CloseFile(file);
    genRunProgram(bytes);
}
