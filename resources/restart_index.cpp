// The "OMZ" restart-point index of an archive comment.
#include <algorithm>
#include <cstring>
#include <new>

#include "resources/bytes.h"
#include "resources/package_internal.h"

namespace {


// Matches with sameResourceName and returns the first entry that matches, so when two entries
// share a name the index adds its points to the earlier one; null when none matches.
PackageEntry* findEntry(DataPackage& package, const std::string& name) {
    for (auto& e : package.entries)
        if (sameResourceName(e.name, name)) return &e;
    return nullptr;
}

}  // namespace

// After "OMZ" come blocks, each a zero-terminated member name followed by its records up to an
// EndOfRecords byte. Without the magic the result is NoIndex; a cut tail still gives Ok with the
// points read so far, and only a failed allocation gives NoMemoryEntry.
PackageStatus parseRestartIndex(DataPackage& package, const uint8_t* comment, size_t length) {
    if (length < 3 || std::memcmp(comment, "OMZ", 3) != 0) return PackageStatus::NoIndex;
    ByteReader index{comment, length, 3};
    // A truncated block ends the index; the records read before it stay.
    while (index.left() > 0) {
        std::string name = index.zeroTerminated();
        if (!index.ok()) return PackageStatus::Ok;
        PackageEntry* entry = findEntry(package, name);
        for (;;) {
            if (index.left() == 0) return PackageStatus::Ok;
            if (index.peek() == EndOfRecords) {
                index.skip(1);
                break;
            }
            if (index.left() < RecordHeaderSize) return PackageStatus::Ok;
            RestartPoint point;
            point.inputOffset = index.u32();
            point.outputOffset = index.u32();
            uint32_t bits = index.u32();
            // The low 16 bits hold the bit buffer and bits 16 to 23 the count: 0x000503A7 gives
            // buffer 0x03A7 and count 5.
            point.bitBuffer = uint16_t(bits & 0xFFFF);
            point.bitCount = uint8_t((bits >> 16) & 0xFF);
            point.windowPosition = index.u16();
            size_t windowLength = index.u16();
            ByteReader window = index.chunk(windowLength);
            if (!index.ok()) return PackageStatus::Ok;
            // A record whose name matches no entry is still read in full, which keeps the reader
            // on the start of the next record.
            if (!entry) continue;
            // The decoder holds at most 16 primed bits; such a record cannot be resumed.
            if (point.bitCount > MaxPrimedBits) continue;
            // When several records share an input offset, only the first one is kept.
            bool duplicate = std::any_of(entry->restartPoints.begin(), entry->restartPoints.end(),
                                         [&](const RestartPoint& p) { return p.inputOffset == point.inputOffset; });
            if (duplicate) continue;
            try {
                point.windowData.assign(window.data, window.data + window.size);
                entry->restartPoints.push_back(std::move(point));
            } catch (const std::bad_alloc&) {
                return PackageStatus::NoMemoryEntry;
            }
        }
    }
    return PackageStatus::Ok;
}
