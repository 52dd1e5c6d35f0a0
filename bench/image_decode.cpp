// Packed image decoding of a 1024 x 1024 colour picture against libpng decoding the same picture.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "tests/textures/image_fixture.h"
#include "textures/image.h"
#include "textures/image_encode.h"
#include "textures/image_io.h"

namespace {

constexpr int Side = 1024;

struct Files {
    std::vector<uint8_t> packed[101];  // by quality, filled on demand
    std::vector<uint8_t> png;
    PlainPicture picture;
};

Files& files() {
    static Files f = [] {
        Files f;
        f.picture = {Side, Side, 3, naturalPicture(Side, Side, 3)};
        std::string error;
        if (!encodePng(f.picture, f.png, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        return f;
    }();
    return f;
}

const std::vector<uint8_t>& packed(int quality) {
    Files& f = files();
    if (f.packed[quality].empty()) {
        ImageEncodeOptions options;
        options.quality = quality;
        std::string error;
        if (!imageEncode(f.picture.pixels, Side, Side, 3, options, f.packed[quality], error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
    }
    return f.packed[quality];
}

void decodePacked(const std::vector<uint8_t>& file, std::vector<uint8_t>& pixels) {
    ImageHeader header;
    std::string error;
    if (!imageDecode(file, header, pixels, true, error)) std::abort();
    benchmark::DoNotOptimize(pixels.data());
}

void decodePngOnce(PlainPicture& picture) {
    std::string error;
    if (!decodePng(files().png, picture, error)) std::abort();
    benchmark::DoNotOptimize(picture.pixels.data());
}

void BM_PackedDecode(benchmark::State& state) {
    const auto& file = packed(int(state.range(0)));
    std::vector<uint8_t> pixels;
    for (auto _ : state) decodePacked(file, pixels);
    state.counters["file_kb"] = double(file.size()) / 1024;
}
BENCHMARK(BM_PackedDecode)->Arg(90)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_PngDecode(benchmark::State& state) {
    PlainPicture picture;
    for (auto _ : state) decodePngOnce(picture);
    state.counters["file_kb"] = double(files().png.size()) / 1024;
}
BENCHMARK(BM_PngDecode)->Unit(benchmark::kMillisecond);

// This thread's processor time in seconds (page faults included), which
// other programs on a shared machine disturb less than the wall clock.
double threadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Both decoders in the same loop, so the ratio comes from one run under the
// same machine load: packed time / PNG time (below 1 means packed is faster).
void BM_PackedToPngRatio(benchmark::State& state) {
    const auto& file = packed(int(state.range(0)));
    std::vector<uint8_t> pixels;
    PlainPicture picture;
    double packedSeconds = 0, pngSeconds = 0;
    for (auto _ : state) {
        double t0 = threadSeconds();
        decodePacked(file, pixels);
        double t1 = threadSeconds();
        decodePngOnce(picture);
        double t2 = threadSeconds();
        packedSeconds += t1 - t0;
        pngSeconds += t2 - t1;
    }
    double n = double(state.iterations());
    state.counters["packed_ms"] = packedSeconds / n * 1e3;
    state.counters["png_ms"] = pngSeconds / n * 1e3;
    state.counters["ratio"] = packedSeconds / pngSeconds;
}
BENCHMARK(BM_PackedToPngRatio)->Arg(90)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
