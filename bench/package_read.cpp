// Package reader speed: whole deflated members against zlib's own inflate of the same
// stream, and 4 KB reads at random offsets with and without restart points.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "resources/package.h"
#include "resources/package_writer.h"

namespace {

// 2 << 20 is 2,097,152 bytes; RestartEvery is the spacing handed to deflateWithRestartPoints.
constexpr size_t MemberSize = 2 << 20;
constexpr uint32_t RestartEvery = 65536;
constexpr int64_t ReadSize = 4096;

// Text-like data: definition-file words, numbers, repeats near and far.
std::vector<uint8_t> makeData(size_t size) {
    // The xorshift generator starts from a fixed seed, so every run compresses the same bytes.
    std::vector<uint8_t> d;
    uint32_t x = 12345;
    auto next = [&] { x ^= x << 13; x ^= x >> 17; x ^= x << 5; return x; };
    static const char* words[] = {"TEXTURE", "SCENE", "=", "1.5", ",", " ", "\r\n", "[MATERIALS]", "LIGHT", "0"};
    while (d.size() < size) {
        uint32_t r = next();
        // About one draw in seven emits up to 39 random digits.
        if (r % 7 == 0) {
            for (int i = 0; i < int(r % 40); ++i) d.push_back(uint8_t('0' + next() % 10));
        } else if (r % 7 == 1 && d.size() > 1000) {
            // Once 1,000 bytes exist, copies 3 to 62 earlier bytes from up to 30,000 back, within
            // deflate's window, so the stream holds long-distance matches.
            size_t from = d.size() - 1 - next() % std::min<size_t>(d.size() - 1, 30000);
            for (size_t i = 0, n = 3 + next() % 60; i < n; ++i) d.push_back(d[from + i]);
        } else {
            for (const char* w = words[r % 10]; *w; ++w) d.push_back(uint8_t(*w));
        }
    }
    // The last token can overshoot, so the buffer is trimmed to the exact size.
    d.resize(size);
    return d;
}

// Two packages of the same 2 MB member: one with a restart point every 64 KB, one without.
struct Fixture {
    std::string dir;
    std::vector<uint8_t> data;
    std::vector<uint8_t> compressed;
    std::string with, without;
    Fixture() {
        // The process id keeps concurrent runs from sharing a directory.
        dir = "/tmp/gltolv-bench-" + std::to_string(getpid());
        std::filesystem::create_directories(dir);
        with = dir + "/with.dat";
        without = dir + "/without.dat";
        data = makeData(MemberSize);
        std::vector<RestartPoint> points;
        // Compressed once; the same stream goes into both packages, which differ only in the
        // restart points, and feeds the zlib benchmark.
        deflateWithRestartPoints(data.data(), data.size(), RestartEvery, compressed, points);
        uint32_t crc = uint32_t(crc32(0, data.data(), uInt(data.size())));
        for (const std::string* path : {&with, &without}) {
            PackageWriter w;
            beginPackage(w, *path);
            addEncodedPackageMember(w, "scr/member.bin", 8, compressed, uint32_t(data.size()), crc,
                                    path == &with ? points : std::vector<RestartPoint>{});
            finishPackage(w);
        }
    }
    // Packages are closed before their files are removed.
    ~Fixture() {
        closePackages();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Closing everything first leaves only the named package open for lookups.
void openOnly(const std::string& path) {
    closePackages();
    OpenPackage(path.c_str());
}

void BM_WholeMember_PackageReader(benchmark::State& state) {
    Fixture& f = fixture();
    openOnly(f.without);
    std::vector<uint8_t> out(f.data.size());
    for (auto _ : state) {
        PackageFile file;
        assignPackageFile(file, "SCR\\MEMBER.BIN");
        openPackageFile(file, 1);
        int64_t got = readPackageFile(file, out.data(), packageFileSize(file));
        closePackageFile(file);
        // A short read or bad status marks the run as failed instead of timing a broken read.
        if (got != int64_t(f.data.size()) || packageStatus() != PackageStatus::Ok) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(out.data());
    }
    if (out != f.data) state.SkipWithError("wrong bytes");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.data.size()));
}

void BM_WholeMember_ZlibInflate(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<uint8_t> out(f.data.size());
    for (auto _ : state) {
        z_stream z{};
        // Negative window bits make zlib inflate raw deflate data with no header, which is how the
        // member stream is stored.
        inflateInit2(&z, -15);
        z.next_in = f.compressed.data();
        z.avail_in = uInt(f.compressed.size());
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        // The output buffer holds the whole member, so one Z_FINISH call must reach the stream
        // end.
        if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
        inflateEnd(&z);
        benchmark::DoNotOptimize(out.data());
    }
    if (out != f.data) state.SkipWithError("wrong bytes");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.data.size()));
}

void randomReads(benchmark::State& state, const std::string& package) {
    Fixture& f = fixture();
    openOnly(package);
    PackageFile file;
    assignPackageFile(file, "scr/member.bin");
    openPackageFile(file, 1);
    std::vector<uint8_t> out(ReadSize);
    uint32_t x = 777;
    for (auto _ : state) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Offsets stay below size minus ReadSize, so every 4 KB read lies wholly inside the
        // member.
        int64_t at = int64_t(x % (f.data.size() - ReadSize));
        seekPackageFile(file, at);
        // Each read is checked against the source bytes at the same offset.
        if (readPackageFile(file, out.data(), ReadSize) != ReadSize ||
            !std::equal(out.begin(), out.end(), f.data.begin() + at))
            state.SkipWithError("wrong bytes");
    }
    closePackageFile(file);
    state.SetBytesProcessed(int64_t(state.iterations()) * ReadSize);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_Random4K_WithRestartPoints(benchmark::State& state) { randomReads(state, fixture().with); }
void BM_Random4K_WithoutRestartPoints(benchmark::State& state) { randomReads(state, fixture().without); }

}  // namespace

BENCHMARK(BM_WholeMember_PackageReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeMember_ZlibInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Random4K_WithRestartPoints)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Random4K_WithoutRestartPoints)->Unit(benchmark::kMicrosecond);
