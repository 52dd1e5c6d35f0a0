// Shared set-up of the texture generator tests: a sized generator with a known seed,
// pixel access, and the generator's random sequence computed independently.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "textures/gen.h"

using Rgb = std::array<uint8_t, 3>;

class GenTest : public ::testing::Test {
protected:
    void SetUp() override { size(4, 4); }
    void TearDown() override { genRelease(); }

    // Sizes the generator, clears buffer 5 too and starts from seed 0.
    static void size(int w, int h) {
        genRelease();
        genSetSize(w, h);
        std::fill(TexGen.genBuffers[5].begin(), TexGen.genBuffers[5].end(), 0);
        TexGen.genSeed = 0;
    }
    static Rgb px(int buffer, int x, int y) {
        const uint8_t* p = &TexGen.genBuffers[buffer][3 * (size_t(y) * TexGen.genWidth + x)];
        return {p[0], p[1], p[2]};
    }
    static void set(int buffer, int x, int y, Rgb c) {
        uint8_t* p = &TexGen.genBuffers[buffer][3 * (size_t(y) * TexGen.genWidth + x)];
        p[0] = c[0];
        p[1] = c[1];
        p[2] = c[2];
    }
    static void fill(int buffer, Rgb c) {
        for (int y = 0; y < TexGen.genHeight; ++y)
            for (int x = 0; x < TexGen.genWidth; ++x) set(buffer, x, y, c);
    }
    static Rgb grey(int v) { return {uint8_t(v), uint8_t(v), uint8_t(v)}; }
    // Fills a buffer with grey values given row by row.
    static void greyRows(int buffer, const std::vector<int>& values) {
        for (int y = 0; y < TexGen.genHeight; ++y)
            for (int x = 0; x < TexGen.genWidth; ++x) set(buffer, x, y, grey(values[size_t(y * TexGen.genWidth + x)]));
    }
    // Red channel of a buffer, row by row.
    static std::vector<int> reds(int buffer) {
        std::vector<int> v;
        for (int y = 0; y < TexGen.genHeight; ++y)
            for (int x = 0; x < TexGen.genWidth; ++x) v.push_back(px(buffer, x, y)[0]);
        return v;
    }
    // Deterministic varied content (not from the generator's own random numbers).
    static void pattern(int buffer, uint32_t salt) {
        uint32_t s = salt * 2654435761u + 12345u;
        for (uint8_t& b : TexGen.genBuffers[buffer]) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            b = uint8_t(s >> 7);
        }
    }
};

// The generator's random sequence, computed apart from genRandom.
struct Lcg {
    uint64_t seed;
    int next() {
        seed = (seed * 22695477ull) % 4294967296ull;
        return int(seed >> 16);
    }
};
