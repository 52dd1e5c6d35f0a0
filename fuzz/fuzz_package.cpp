// Fuzz target: open a data package made of arbitrary bytes and read every member at
// offsets taken from the input.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "resources/package.h"

namespace {

// Offsets and counts come from the input's first bytes, the archive from the rest.
struct Picker {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint32_t next() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | (size ? data[at++ % size] : 0);
        return v;
    }
};

std::string archivePath() {
    return "/tmp/fuzz_package_" + std::to_string(getpid()) + ".dat";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    Picker pick{data, 8};
    const std::string path = archivePath();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data + 8, 1, size - 8, f);
    std::fclose(f);

    static std::vector<uint8_t> buffer(1 << 20);
    DataPackage* package = OpenPackage(path.c_str());
    if (package) {
        size_t tried = 0;
        for (const auto& entry : package->entries) {
            if (++tried > 32) break;
            PackageFile file;
            assignPackageFile(file, entry.name);
            openPackageFile(file, 1);
            if (packageStatus() != PackageStatus::Ok) continue;
            int64_t length = packageFileSize(file);
            // The whole member (as LoadFile reads it), then ranges at picked offsets.
            readPackageFile(file, buffer.data(), std::min<int64_t>(length, int64_t(buffer.size())));
            for (int i = 0; i < 4; ++i) {
                uint32_t at = pick.next();
                if (length > 0) at %= uint32_t(std::min<int64_t>(length + 1, UINT32_MAX));
                seekPackageFile(file, at);
                int64_t count = pick.next() % 70000;
                int64_t got = readPackageFile(file, buffer.data(), count);
                if (got < 0 || got > count) __builtin_trap();
                if (packageFilePosition(file) > length && length >= 0 && packageStatus() == PackageStatus::Ok) __builtin_trap();
            }
            closePackageFile(file);
        }
    }
    closePackages();
    unlink(path.c_str());
    return 0;
}
