// Combiner operators: the per-byte mixes of two buffers and the scatter merge.
#include <cmath>
#include <functional>

#include "gen_fixture.h"
#include "textures/gen_ops.h"

namespace {
using Combiner = void (*)(int32_t, int32_t, int32_t, float, float);
// a and b are grey levels filled into buffers 0 and 1, ka and kb are the weights passed to the
// operator, and expected is the grey level every channel of the result must have.
struct CombineCase {
    const char* name;
    Combiner op;
    int a, b;
    float ka, kb;
    int expected;
};
}  // namespace

// Each case runs a combiner twice: once into a third buffer, then back into its first source.
TEST_F(GenTest, CombinersPerChannel) {
    const CombineCase cases[] = {
        {"mix white", opMix, 255, 255, 1, 1, 255},  // not 510 truncated
        {"mix half", opMix, 100, 50, 0.5f, 0.5f, 75},
        {"mix negative", opMix, 10, 250, 1, -1, 0},
        {"mix scaled", opMix, 3, 0, 33.7f, 1, 101},
        {"multiply", opMultiply, 200, 100, 1, 1, 78},
        {"multiply scaled", opMultiply, 200, 100, 2, 1, 156},
        {"multiply white", opMultiply, 255, 255, 1, 1, 255},
        {"darker tie takes b", opDarker, 100, 50, 1, 2, 50},
        {"darker", opDarker, 100, 60, 1, 1, 60},
        {"darker unscaled a", opDarker, 100, 60, 0.1f, 1, 100},
        {"lighter tie takes b", opLighter, 100, 50, 1, 2, 50},
        {"lighter", opLighter, 100, 60, 1, 1, 100},
        {"xor", opXor, 200, 7, 1.5f, 1, (300 ^ 7) & 255},
        {"xor negative", opXor, 5, 3, -1, 1, (-5 ^ 3) & 255},
        {"or", opOr, 200, 7, 1.5f, 1, (300 | 7) & 255},
        {"and", opAnd, 200, 7, 1.5f, 1, 300 & 7},
        {"and truncates", opAnd, 255, 255, 0.999f, 0.5f, 254 & 127},
    };
    for (const CombineCase& c : cases) {
        fill(0, grey(c.a));
        fill(1, grey(c.b));
        // Buffer 2 gets the result; buffers 0 and 1 are left as they were, so the second call sees
        // the same inputs.
        c.op(0, 1, 2, c.ka, c.kb);
        // Every pixel of a uniform input combines the same way, so one pixel stands for the whole
        // buffer.
        EXPECT_EQ(px(2, 3, 1), grey(c.expected)) << c.name;
        // The destination may be one of the sources.
        c.op(0, 1, 0, c.ka, c.kb);
        // Writing into a must still give the value of the formula applied to the unchanged inputs.
        EXPECT_EQ(px(0, 2, 2), grey(c.expected)) << c.name << " into a";
    }
}

// Two different patterns make the pairs of source bytes vary across the buffer instead of
// repeating a single pair.
TEST_F(GenTest, LargeBuffersCombineAsSmallOnes) {
    // From 256 x 256 on the combiners work through a table: every byte pair must still
    // give the per-byte formula.
    size(256, 256);
    pattern(0, 1);
    pattern(1, 2);
    struct Formula {
        Combiner op;
        std::function<int(int, int)> f;
    };
    // A negative kb drives mix and multiply below zero, so clamping gets tested, while darker and
    // lighter compare scaled values but return the unscaled byte; for example, mix of 100 and 50
    // gives 130 - 22.5 = 107.5, which becomes 107.
    const float ka = 1.3f, kb = -0.45f;
    const Formula formulas[] = {
        {opMix, [&](int a, int b) { float v = a * ka + b * kb; return v >= 255 ? 255 : v <= 0 ? 0 : int(v); }},
        {opMultiply, [&](int a, int b) {
             // With ka = kb = 1 this reproduces the multiply case above: 200 x 100 x 0.0039215...
             // = 78.4, which becomes 78.
             float v = float(a * b) * (0.00392156862745f * ka * kb);
             return v >= 255 ? 255 : v <= 0 ? 0 : int(v);
         }},
        {opDarker, [&](int a, int b) { return b * kb <= a * ka ? b : a; }},
        {opLighter, [&](int a, int b) { return a * ka <= b * kb ? b : a; }},
        {opXor, [&](int a, int b) { return (int(a * ka) ^ int(b * kb)) & 255; }},
        {opOr, [&](int a, int b) { return (int(a * ka) | int(b * kb)) & 255; }},
        {opAnd, [&](int a, int b) { return (int(a * ka) & int(b * kb)) & 255; }},
    };
    // Buffer 2 is overwritten by each operator in turn, while the sources stay fixed.
    for (const Formula& f : formulas) {
        f.op(0, 1, 2, ka, kb);
        const auto& a = TexGen.genBuffers[0];
        const auto& b = TexGen.genBuffers[1];
        const auto& d = TexGen.genBuffers[2];
        // ASSERT stops at the first mismatching byte and reports its index instead of flooding the
        // log.
        for (size_t i = 0; i < d.size(); ++i) ASSERT_EQ(d[i], f.f(a[i], b[i])) << i;
    }
}

// With no draws the result keeps the grey 127 that the merge starts from, and so does its scratch
// buffer 5.
TEST_F(GenTest, ScatterMergeZeroWeightsLeaveGrey) {
    fill(0, grey(10));
    fill(1, grey(20));
    opScatterMerge(0, 1, 3, 0, 0);
    for (int v : reds(3)) ASSERT_EQ(v, 127);
    for (uint8_t v : TexGen.genBuffers[5]) ASSERT_EQ(v, 127);  // built in the scratch buffer
    // A negative weight and a NaN weight must also give no draws.
    opScatterMerge(0, 1, 3, -2, std::nanf(""));
    for (int v : reds(3)) ASSERT_EQ(v, 127);
}

TEST_F(GenTest, ScatterMergeDrawsInItsOrder) {
    // 4 x 4: wa = 1/24 gives round(16 x 0.0625) = 1 round, wb = 1/12 two rounds.
    fill(0, grey(10));
    fill(1, grey(20));
    opScatterMerge(0, 1, 4, 1.0f / 24, 1.0f / 12);
    // The expected picture replays the merge's draws with an Lcg started at 0x2B49C6A, and each
    // coordinate is masked to the 0..3 range of the 4 x 4 buffer.
    Lcg r{0x2B49C6A};
    // Pixels that no draw reaches stay at the starting grey, 127.
    std::vector<int> expected(16, 127);
    auto put = [&](int x, int y, int v) { expected[size_t(y * 4 + x)] = v; };
    // Round 1: two pixels of a, then two of b.
    { int x = (r.next() >> 1) & 3; int y = r.next() & 3; put(x, y, 10); }
    { int x = r.next() & 3; int y = (r.next() >> 2) & 3; put(x, y, 10); }
    { int y = (r.next() >> 1) & 3; int x = r.next() & 3; put(x, y, 20); }
    { int y = r.next() & 3; int x = (r.next() >> 2) & 3; put(x, y, 20); }
    // Round 2: b only.
    { int y = (r.next() >> 1) & 3; int x = r.next() & 3; put(x, y, 20); }
    { int y = r.next() & 3; int x = (r.next() >> 2) & 3; put(x, y, 20); }
    EXPECT_EQ(reds(4), expected);
    // The generator's seed must end exactly where the replay did, so the merge made these draws
    // and no others.
    EXPECT_EQ(TexGen.genSeed, uint32_t(r.seed));
}

// Each round makes four draws, so the count of draws shows the count of rounds.
TEST_F(GenTest, ScatterMergeRoundsHalvesToEven) {
    // 2 x 2: 4 x 1.5 x 0.75 = 4.5 rounds to 4 rounds of four draws; 4 x 0.375 = 1.5 to 2.
    size(2, 2);
    // 0.75 gives 4.5, which rounds to 4 (even), and 0.25 gives 1.5, which rounds to 2.
    const struct { float w; int rounds; } cases[] = {{0.75f, 4}, {0.25f, 2}};
    for (const auto& c : cases) {
        opScatterMerge(0, 1, 2, c.w, 0);
        Lcg r{0x2B49C6A};
        // Advancing by four draws per round predicts the seed the merge leaves behind.
        for (int i = 0; i < 4 * c.rounds; ++i) r.next();
        EXPECT_EQ(TexGen.genSeed, uint32_t(r.seed)) << c.w;
    }
    // Absurd weights end (limited to 64 W H rounds).
    opScatterMerge(0, 1, 2, 1e30f, 1e30f);
}
