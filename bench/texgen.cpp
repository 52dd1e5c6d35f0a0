// Texture generator: every operator at 256 x 256 and 1024 x 1024, and a
// ten-operation program at 512 x 512; the figure to read is ns_per_px.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "textures/gen.h"
#include "textures/gen_ops.h"
#include "textures/gen_table.h"

namespace {

// Typical parameters: sources 1 and 2 hold noise and plasma, results go to 3.
const std::map<int32_t, std::vector<float>> OpParams = {
    {0, {3, 16, 1234, 256, 1}},
    {1, {3, 0.05f, 0.03f, 256}},
    {2, {3, 64, 99, 256, 128, 6, 1}},
    {3, {3, 1}},
    {4, {3, 10, 20, 30}},
    {5, {3, 16, 16, 255, 0, 0, 0, 0, 255}},
    {6, {3, 5, 16, 1}},
    {10, {1, 2, 3, 0.6f, 0.4f}},
    {11, {1, 2, 3, 1.2f, 0.9f}},
    {12, {1, 2, 3, 0.5f, 0.5f}},
    {13, {1, 2, 3, 1, 1}},
    {14, {1, 2, 3, 1, 1}},
    {15, {1, 2, 3, 1, 1}},
    {16, {1, 2, 3, 1, 1}},
    {17, {1, 2, 3, 1, 1}},
    {20, {1, 3, 1.2f, 0.8f, 1.1f}},
    {21, {1, 3, 1.1f, 0.9f, 1.2f}},
    {22, {1, 3, 10, -5, 20}},
    {23, {1, 3, 30, 0.1f, 10}},
    {24, {1, 3, 0.02f, 0.03f, 0.05f}},
    {32, {1, 3, 3}},
    {37, {1, 3, 8}},
    {38, {1, 3, 16}},
    {40, {1, 3, 0.05f, 4, 0.07f, 3}},
    {41, {1, 3, 4, 1}},
    {42, {1, 2, 3, 0.05f, 0.05f}},
    {44, {1, 3, 7, 3}},
    {45, {1, 3, 13, 7}},
    {46, {1, 3, 0}},
    {47, {1, 3, 4096}},
};

// Sizes the generator buffers and fills sources 1 and 2 with noise and plasma, the inputs the
// operator parameters name.
void prepare(int32_t size) {
    genSetSize(size, size);
    opNoise(1, 16, 77, 256, true);
    opPlasma(2, 0.07f, 0.04f, 256);
}

void setPixelRate(benchmark::State& state, int32_t w, int32_t h) {
    // The counter is w x h x 1e-9 per iteration; as an invariant rate it is multiplied by
    // iterations and divided by seconds, giving pixels per nanosecond, and kInvert turns that into
    // nanoseconds per pixel. At 256 x 256 and 1 ms a run: 6.5536e-5 / 0.001 = 0.0655, inverted
    // about 15.3 ns_per_px.
    state.counters["ns_per_px"] = benchmark::Counter(
        double(w) * double(h) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void runOperator(benchmark::State& state, int32_t opcode, int32_t size) {
    prepare(size);
    // Operators with no entry read buffer 1 and write buffer 3; the other parameters start at
    // zero, and a listed vector overwrites only as many as it holds.
    float params[TexParamCount] = {1, 3};
    const auto found = OpParams.find(opcode);
    if (found != OpParams.end()) std::copy(found->second.begin(), found->second.end(), params);
    for (auto _ : state) {
        genExecute(opcode, params);
        benchmark::DoNotOptimize(TexGen.genBuffers[3].data());
    }
    setPixelRate(state, size, size);
    genRelease();
}

void addOp(TexProgramData& program, int32_t opcode, std::vector<float> params) {
    TexOpList& list = program.lists[0];
    // Each call fills the next slot of list 0: the opcode and parameters go in at index count,
    // then count moves on.
    list.opcode[list.count] = opcode;
    std::copy(params.begin(), params.end(), list.params[list.count]);
    ++list.count;
}

void BM_TenOperationProgram(benchmark::State& state) {
    TexProgramData program;
    addOp(program, 0, {0, 32, 5, 256, 1});                 // noise
    addOp(program, 2, {1, 64, 6, 256, 140, 5, 0});         // fractal noise
    addOp(program, 33, {1, 1});                            // blur
    addOp(program, 40, {0, 0, 0.05f, 4, 0.04f, 3});        // sine warp
    addOp(program, 10, {0, 1, 2, 0.7f, 0.5f});             // mix
    addOp(program, 21, {2, 2, 1.0f, 0.8f, 1.1f});          // scale HSV
    addOp(program, 31, {1, 3});                            // emboss
    addOp(program, 41, {2, 2, 3, 1});                      // twirl
    addOp(program, 11, {2, 3, 4, 1.2f, 1.0f});             // multiply
    addOp(program, 34, {4, 4});                            // sharpen
    // The program is turned into bytes once; each iteration runs those bytes through
    // genRunProgram, so reading them is part of the figure.
    const std::vector<uint8_t> bytes = texProgramToBytes(program);
    for (auto _ : state) {
        genSetSize(512, 512);
        genRunProgram(bytes);
        benchmark::DoNotOptimize(TexGen.genBuffers[4].data());
    }
    setPixelRate(state, 512, 512);
    genRelease();
}
BENCHMARK(BM_TenOperationProgram)->Unit(benchmark::kMillisecond);

// One benchmark per operator and size, named op/<name>/<size>.
const bool Registered = [] {
    for (const TexOpInfo& op : texOpTable()) {
        for (int32_t size : {256, 1024}) {
            const std::string name = std::string("op/") + op.name + "/" + std::to_string(size);
            // The opcode and size are captured by value, so each registered lambda keeps its own
            // pair after the loop moves on.
            const int32_t opcode = op.opcode;
            benchmark::RegisterBenchmark(name.c_str(), [opcode, size](benchmark::State& state) {
                runOperator(state, opcode, size);
            })->Unit(benchmark::kMicrosecond);
        }
    }
    return true;
}();

}  // namespace
