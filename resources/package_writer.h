// Writing data packages: ZIP archives with sizes in the local headers, deflated members
// with restart points at full flushes, and the "OMZ" index in the archive comment.
// Used by gltolv-tool pack, tests and benchmarks; the player only reads (package.h).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "resources/package.h"

// The archive comment, "OMZ" index included, must end within the last 1500 bytes of
// the archive, behind the 22-byte end record.
constexpr size_t MaxPackageComment = 1478;
constexpr uint32_t DefaultRestartEvery = 65536;

// One member as it will be written.
struct PackageWriterMember {
    std::string name;
    int32_t method = 0;          // 0 stored, 8 deflated
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t size = 0;
    uint32_t headerOffset = 0;   // offset of its local header
    std::vector<RestartPoint> restartPoints;
};

// A package being written. Members are appended in order; finishPackage writes the
// central directory and the end record with the index.
struct PackageWriter {
    std::FILE* out = nullptr;
    std::string path;
    uint64_t offset = 0;
    std::vector<PackageWriterMember> members;
    std::string error;               // why the last call failed
    std::vector<std::string> notes;  // things worth telling the user (kept subsets, ...)
    size_t indexedPoints = 0;        // restart points finishPackage wrote into the index
};

// Deflates data (raw deflate, level 9) with a full flush at the first block boundary
// at or after every `every` bytes of output, and records the restart points there
// (each verified by resuming zlib from it). Returns false when zlib fails.
bool deflateWithRestartPoints(const uint8_t* data, size_t size, uint32_t every,
                              std::vector<uint8_t>& compressed, std::vector<RestartPoint>& points);

// Resumes raw inflate at the point, primed as the reader primes it, and checks that
// it produces `expected`. Used to verify points before they are written.
bool verifyRestartPoint(const std::vector<uint8_t>& compressed, const RestartPoint& point,
                        const uint8_t* expected, size_t expectedSize);

// Builds the "OMZ" comment for the members' restart points. When they do not fit in
// maxBytes an evenly spread subset is kept; kept/total report how many.
std::vector<uint8_t> encodeRestartIndex(const std::vector<PackageWriterMember>& members, size_t maxBytes,
                                        size_t& kept, size_t& total);

bool beginPackage(PackageWriter& writer, const std::string& path);
// Adds a member: deflated with restart points unless `store` is set or deflating does
// not shrink it.
bool addPackageMember(PackageWriter& writer, const std::string& name, const uint8_t* data, size_t size,
                      uint32_t restartEvery, bool store);
// Adds a member whose data is already encoded (tests write unusual streams this way).
bool addEncodedPackageMember(PackageWriter& writer, const std::string& name, int32_t method,
                             const std::vector<uint8_t>& encoded, uint32_t size, uint32_t crc,
                             std::vector<RestartPoint> restartPoints);
// Writes the central directory and the end record with the index (or with `comment`
// when it is not null) and closes the file.
bool finishPackage(PackageWriter& writer, const std::vector<uint8_t>* comment = nullptr);
