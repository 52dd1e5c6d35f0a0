// The generator's state and its running of programs: sizing, release, the .TEX
// layout, the dispatcher's opcodes and parameter conversions, and the guards.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>

#include "gen_fixture.h"
#include "textures/gen_ops.h"
#include "textures/gen_table.h"

namespace {
// Builds .TEX bytes operation by operation.
struct ProgramBytes {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(TexFileBytes, 0);
    void put(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
    }
    void count(int list, int32_t n) { put(TexListBytes * list, uint32_t(n)); }
    void op(int list, int slot, int32_t opcode, std::vector<float> params) {
        put(TexListBytes * list + 4 + 4 * slot, uint32_t(opcode));
        for (size_t j = 0; j < params.size(); ++j) {
            uint32_t bits;
            std::memcpy(&bits, &params[j], 4);
            put(TexListBytes * list + 404 + 40 * slot + 4 * j, bits);
        }
    }
};
}  // namespace

TEST_F(GenTest, SetSizeAllocatesClearsAndKeepsSeedAndScratch) {
    size(8, 16);
    fill(0, grey(9));
    fill(4, grey(9));
    fill(5, grey(7));
    TexProgram.lists[2].count = 5;
    TexGen.genSeed = 1234;
    EXPECT_TRUE(genSetSize(8, 16));
    EXPECT_EQ(TexGen.genWidth, 8);
    EXPECT_EQ(TexGen.genHeight, 16);
    EXPECT_EQ(TexGen.genMaskX, 7);
    EXPECT_EQ(TexGen.genMaskY, 15);
    for (int b = 0; b < GenBufferCount; ++b) ASSERT_EQ(TexGen.genBuffers[b].size(), 8u * 16u * 3u);
    EXPECT_EQ(px(0, 3, 3), grey(0));
    EXPECT_EQ(px(4, 7, 15), grey(0));
    EXPECT_EQ(px(5, 7, 15), grey(7));  // the scratch buffer keeps what it held
    EXPECT_EQ(TexProgram.lists[2].count, 0);
    EXPECT_EQ(TexGen.genSeed, 1234u);
}

TEST_F(GenTest, SetSizeRoundsToPowersOfTwo) {
    const struct { int32_t w, h, gotW, gotH; } cases[] = {
        {300, 5, 256, 4}, {0, -3, 2, 2}, {1, 2, 2, 2}, {1 << 20, 8, GenMaxSize, 8},
        {INT32_MAX, INT32_MIN, GenMaxSize, 2},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(genSetSize(c.w, c.h)) << c.w << "x" << c.h;
        EXPECT_EQ(TexGen.genWidth, c.gotW);
        EXPECT_EQ(TexGen.genHeight, c.gotH);
        EXPECT_EQ(TexGen.genMaskX, c.gotW - 1);
        EXPECT_EQ(TexGen.genBuffers[4].size(), size_t(c.gotW) * c.gotH * 3);
    }
    EXPECT_TRUE(genSetSize(2, GenMaxSize));
}

TEST_F(GenTest, NothingHappensWithoutBuffers) {
    genRelease();
    EXPECT_EQ(TexGen.genWidth, 0);
    for (const TexOpInfo& op : texOpTable()) {
        const float params[10] = {0, 1, 2, 8, 1, 3, 1, 1, 1, 1};
        genExecute(op.opcode, params);
    }
    uint8_t out[3] = {1, 2, 3};
    genSample(0, 1, 1, out);
    EXPECT_EQ((Rgb{out[0], out[1], out[2]}), grey(0));
    for (const auto& b : TexGen.genBuffers) EXPECT_TRUE(b.empty());
}

TEST_F(GenTest, EmptyProgramLeavesBlack) {
    fill(4, grey(50));
    size(4, 4);  // a new texture starts black
    genRunProgram(ProgramBytes().bytes);
    for (int v : reds(4)) ASSERT_EQ(v, 0);
}

TEST_F(GenTest, UndefinedOpcodesAreSkipped) {
    ProgramBytes p;
    p.count(0, 6);
    p.op(0, 0, 4, {4, 10, 10, 10});
    for (int slot = 1; slot <= 4; ++slot) p.op(0, slot, std::vector<int32_t>{7, 60, -1, 29}[slot - 1], {4, 4, 200});
    p.op(0, 5, 22, {4, 4, 5, 5, 5});  // addRgb still runs after them
    genRunProgram(p.bytes);
    EXPECT_EQ(px(4, 2, 2), grey(15));
    for (int32_t opcode : {7, 8, 9, 18, 19, 27, 28, 29, -1, 52, 60, INT32_MIN})
        EXPECT_EQ(texOpByCode(opcode), nullptr) << opcode;
}

TEST_F(GenTest, ListsRunInOrderAndCountsAreGuarded) {
    ProgramBytes p;
    p.count(1, 1);
    p.op(1, 0, 22, {4, 4, 10, 10, 10});  // +10
    p.count(0, 2);
    p.op(0, 0, 4, {4, 100, 100, 100});
    p.op(0, 1, 20, {4, 4, 2, 2, 2});     // x2
    // A count above 100 runs the 100 slots: +1 each.
    p.count(3, 1000);
    for (int slot = 0; slot < 100; ++slot) p.op(3, slot, 22, {4, 4, 1, 0, 0});
    // A negative count runs nothing.
    p.count(4, -5);
    p.op(4, 0, 4, {4, 1, 2, 3});
    genRunProgram(p.bytes);
    EXPECT_EQ(px(4, 0, 0), (Rgb{255, 210, 210}));  // 100 x 2 + 10, then red + 100 clamped
    EXPECT_EQ(TexProgram.lists[3].count, 1000);
}

TEST_F(GenTest, ShortProgramsReadMissingBytesAsZero) {
    ProgramBytes p;
    p.count(0, 2);
    p.op(0, 0, 4, {4, 10, 20, 30});
    p.op(0, 1, 4, {4, 50, 60, 70});
    // Cut inside the second operation's parameters: its g and b become 0.
    const size_t cut = 404 + 40 + 8;
    std::vector<uint8_t> shortBytes(p.bytes.begin(), p.bytes.begin() + cut);
    genRunProgram(shortBytes);
    EXPECT_EQ(px(4, 1, 1), (Rgb{50, 0, 0}));
    genRunProgram({});  // no bytes at all: nothing runs
    EXPECT_EQ(px(4, 1, 1), (Rgb{50, 0, 0}));
}

TEST_F(GenTest, BufferIndicesOutsideTheSixSkipTheOperation) {
    fill(0, grey(40));
    fill(4, grey(90));
    const std::vector<std::vector<float>> ops = {
        {4, 6, 1, 2, 3}, {4, -1, 1, 2, 3},           // fill into no buffer
        {10, 0, 9, 4, 1, 1}, {10, 0, 0, 6, 1, 1},    // mix with a bad source / destination
        {33, 7, 4}, {33, 0, -2},                     // blur
        {42, 0, 8, 4, 1, 1},                         // displace with a bad map
        {0, 1e10f, 8, 1, 256},                       // noise into a huge index
    };
    for (const auto& op : ops) {
        float params[10] = {};
        std::copy(op.begin() + 1, op.end(), params);
        genExecute(int32_t(op[0]), params);
    }
    EXPECT_EQ(px(4, 1, 1), grey(90));
    EXPECT_EQ(px(0, 1, 1), grey(40));
}

TEST_F(GenTest, ParametersAreConvertedAsIntegerFloatOrFlag) {
    EXPECT_EQ(texParamInt(10.9f), 10);
    EXPECT_EQ(texParamInt(-1.9f), -1);
    EXPECT_EQ(texParamInt(3e9f), INT32_MAX);
    EXPECT_EQ(texParamInt(-3e9f), INT32_MIN);
    EXPECT_EQ(texParamInt(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_TRUE(texParamFlag(1.0f));
    EXPECT_FALSE(texParamFlag(0.999f));
    EXPECT_FALSE(texParamFlag(2.0f));

    const float fillParams[10] = {4.7f, 10.9f, -1.5f, 300};  // dst 4, r 10, g -1 -> 255, b 300 -> 44
    genExecute(4, fillParams);
    EXPECT_EQ(px(4, 3, 3), (Rgb{10, 255, 44}));

    // Noise with colour 0.999 is grey; with 1.0 it draws three values per point.
    const float grey1[10] = {1, 1, 77, 256, 0.999f};
    genExecute(0, grey1);
    const Rgb g = px(1, 1, 0);
    EXPECT_EQ(g[0], g[1]);
    EXPECT_EQ(g[1], g[2]);
    const float colour[10] = {1, 1, 77, 256, 1.0f};
    genExecute(0, colour);
    Lcg ref{77};
    EXPECT_EQ(px(1, 0, 0), (Rgb{uint8_t(ref.next()), uint8_t(ref.next()), uint8_t(ref.next())}));
}

TEST_F(GenTest, NoiseSeedZeroAtStartIsBlackThenContinuesTheSequence) {
    // As at program start: genSeed is 0, so a seed-0 noise draws zeros.
    opNoise(4, 1, 0, 256, false);
    for (int v : reds(4)) ASSERT_EQ(v, 0);
    // A fixed seed gives the same picture every time.
    opNoise(0, 2, 99, 256, true);
    const auto first = TexGen.genBuffers[0];
    opNoise(1, 2, 99, 256, true);
    EXPECT_EQ(TexGen.genBuffers[1], first);
    // Seed 0 continues the sequence: two runs differ, and the seed moved on.
    const uint32_t before = TexGen.genSeed;
    opNoise(2, 1, 0, 256, false);
    opNoise(3, 1, 0, 256, false);
    EXPECT_NE(TexGen.genBuffers[2], TexGen.genBuffers[3]);
    EXPECT_NE(TexGen.genSeed, before);
}

TEST_F(GenTest, RunTexFileReadsThroughTheFileAccess) {
    ProgramBytes p;
    p.count(2, 1);
    p.op(2, 0, 4, {4, 1, 2, 3});
    const char* name = "gen_program_test_file.tex";
    {
        std::ofstream out(name, std::ios::binary);
        // Only up to list 2's first four parameters: the rest reads as 0.
        out.write(reinterpret_cast<const char*>(p.bytes.data()), 2 * TexListBytes + 404 + 16);
    }
    genRunTexFile(name);
    std::remove(name);
    EXPECT_EQ(px(4, 0, 3), (Rgb{1, 2, 3}));
    EXPECT_EQ(TexProgram.lists[2].count, 1);

    // A missing file runs as an empty program.
    fill(4, grey(33));
    genRunTexFile("no_such_program_here.tex");
    EXPECT_EQ(px(4, 0, 3), grey(33));
}

TEST(TexProgramBytes, RoundTripKeepsEveryBit) {
    std::vector<uint8_t> bytes(TexFileBytes);
    uint32_t s = 7;
    for (uint8_t& b : bytes) {
        s = s * 1103515245u + 12345u;
        b = uint8_t(s >> 16);
    }
    EXPECT_EQ(texProgramToBytes(texProgramFromBytes(bytes)), bytes);
    // Layout: list 1's count at 4404, opcode of slot 2 at 4404 + 12, p3 of slot 1 at 4404 + 404 + 40 + 12.
    ProgramBytes p;
    p.count(1, 3);
    p.op(1, 2, 33, {});
    p.op(1, 1, 0, {0, 0, 0, 2.5f});
    const TexProgramData program = texProgramFromBytes(p.bytes);
    EXPECT_EQ(program.lists[1].count, 3);
    EXPECT_EQ(program.lists[1].opcode[2], 33);
    EXPECT_EQ(program.lists[1].params[1][3], 2.5f);
}
