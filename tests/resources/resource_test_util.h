// Helpers for the resource tests: a scratch working directory, files and commands.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "resources/files.h"
#include "resources/package.h"

// Statuses print as their numbers in failure messages.
inline void PrintTo(PackageStatus status, std::ostream* os) { *os << statusNumber(status); }

namespace restest {

// Runs each test in a fresh empty working directory, since names are looked up on
// disk relative to it; closes the packages and the load buffer afterwards.
class ScratchDir : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        char tmpl[] = "/tmp/gltolv-res-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        closePackages();
        releaseLoadBuffer();
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path dir_;
    std::filesystem::path old_;
};

inline void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
    writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

inline std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a shell command; returns its exit status and its standard output.
inline int run(const std::string& command, std::vector<uint8_t>* output = nullptr) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    std::vector<uint8_t> out;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.insert(out.end(), buf, buf + n);
    int status = pclose(p);
    if (output) *output = std::move(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool haveProgram(const char* name) {
    return run(std::string("command -v ") + name + " >/dev/null 2>&1") == 0;
}

// Deterministic test data: text-like runs (compressible, with matches near and far)
// mixed with noise, so that deflate makes many blocks of every kind.
inline std::vector<uint8_t> sampleData(size_t size, uint32_t seed) {
    std::vector<uint8_t> d;
    d.reserve(size);
    uint32_t x = seed * 2654435761u + 1;
    auto next = [&] { x ^= x << 13; x ^= x >> 17; x ^= x << 5; return x; };
    static const char* words[] = {"TEXTURE", "SCENE", "=", "1.5", ",", " ", "\r\n", "[MATERIALS]", "LIGHT", "0"};
    while (d.size() < size) {
        uint32_t r = next();
        if (r % 7 == 0) {
            for (int i = 0; i < int(r % 40); ++i) d.push_back(uint8_t(next()));
        } else if (r % 7 == 1 && d.size() > 1000) {
            size_t from = d.size() - 1 - next() % std::min<size_t>(d.size() - 1, 30000);
            size_t len = 3 + next() % 60;
            for (size_t i = 0; i < len; ++i) d.push_back(d[from + i]);
        } else {
            const char* w = words[r % 10];
            d.insert(d.end(), w, w + std::char_traits<char>::length(w));
        }
    }
    d.resize(size);
    return d;
}

// Opens a name through the package reader and reads count bytes at offset.
inline std::vector<uint8_t> readRange(const std::string& name, int64_t offset, int64_t count, PackageStatus* status = nullptr) {
    PackageFile f;
    assignPackageFile(f, name);
    openPackageFile(f, 1);
    std::vector<uint8_t> out;
    if (packageStatus() == PackageStatus::Ok) {
        seekPackageFile(f, offset);
        out.resize(size_t(count));
        int64_t got = packageStatus() == PackageStatus::Ok ? readPackageFile(f, out.data(), count) : 0;
        out.resize(size_t(got));
    }
    if (status) *status = packageStatus();
    return out;
}

}  // namespace restest
