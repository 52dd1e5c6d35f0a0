// The "OMZ" restart-point index of an archive comment.
#include <algorithm>
#include <cstring>
#include <new>

#include "resources/package_internal.h"

namespace {

constexpr size_t RecordHeaderSize = 16;
constexpr uint8_t EndOfRecords = 0xFF;
constexpr unsigned MaxPrimedBits = 16;

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

PackageEntry* findEntry(DataPackage& package, const std::string& name) {
    for (auto& e : package.entries)
        if (sameResourceName(e.name, name)) return &e;
    return nullptr;
}

}  // namespace

int32_t parseRestartIndex(DataPackage& package, const uint8_t* comment, size_t length) {
    if (length < 3 || std::memcmp(comment, "OMZ", 3) != 0) return PackageStatusCode::NoIndex;
    size_t pos = 3;
    // A truncated block ends the index; the records read before it stay.
    while (pos < length) {
        const void* zero = std::memchr(comment + pos, 0, length - pos);
        if (!zero) return PackageStatusCode::Ok;
        size_t nameEnd = size_t(static_cast<const uint8_t*>(zero) - comment);
        std::string name(reinterpret_cast<const char*>(comment + pos), nameEnd - pos);
        pos = nameEnd + 1;
        PackageEntry* entry = findEntry(package, name);
        for (;;) {
            if (pos >= length) return PackageStatusCode::Ok;
            if (comment[pos] == EndOfRecords) {
                ++pos;
                break;
            }
            if (length - pos < RecordHeaderSize) return PackageStatusCode::Ok;
            const uint8_t* r = comment + pos;
            size_t windowLength = le16(r + 14);
            if (length - pos - RecordHeaderSize < windowLength) return PackageStatusCode::Ok;
            pos += RecordHeaderSize + windowLength;
            if (!entry) continue;
            RestartPoint point;
            point.inputOffset = le32(r);
            point.outputOffset = le32(r + 4);
            uint32_t bits = le32(r + 8);
            point.bitBuffer = uint16_t(bits & 0xFFFF);
            point.bitCount = uint8_t((bits >> 16) & 0xFF);
            point.windowPosition = le16(r + 12);
            // The decoder holds at most 16 primed bits; such a record cannot be resumed.
            if (point.bitCount > MaxPrimedBits) continue;
            bool duplicate = std::any_of(entry->restartPoints.begin(), entry->restartPoints.end(),
                                         [&](const RestartPoint& p) { return p.inputOffset == point.inputOffset; });
            if (duplicate) continue;
            try {
                point.windowData.assign(r + RecordHeaderSize, r + RecordHeaderSize + windowLength);
                entry->restartPoints.push_back(std::move(point));
            } catch (const std::bad_alloc&) {
                return PackageStatusCode::NoMemoryEntry;
            }
        }
    }
    return PackageStatusCode::Ok;
}
