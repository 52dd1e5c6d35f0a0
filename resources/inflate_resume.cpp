// Reading a range of a deflated member: resume zlib's raw inflate at the best restart
// point and stop as soon as the range is delivered.
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "resources/bytes.h"
#include "resources/package_internal.h"

namespace {

// The first input read is sized to the range (a short range after a restart point
// reads little); later reads grow so that long ranges cost few system calls.
constexpr int64_t FirstInputChunk = 4096;
constexpr int64_t LargestInputChunk = 65536;

// The decoder and its buffers, kept between reads so that a read allocates nothing.
// Owned by this file; the program reads on one thread.
struct Decoder {
    z_stream stream{};
    bool ready = false;
    std::vector<uint8_t> input;
    std::vector<uint8_t> scratch;
    std::vector<uint8_t> window;
    std::vector<uint8_t> dictionary;
};
Decoder g_decoder;

bool prepareDecoder(Decoder& d) {
    if (!d.ready) {
        try {
            d.input.resize(size_t(LargestInputChunk));
            d.scratch.resize(WindowSize);
        } catch (const std::bad_alloc&) {
            return false;
        }
        d.stream = z_stream{};
        if (inflateInit2(&d.stream, -15) != Z_OK) return false;
        d.ready = true;
        return true;
    }
    return inflateReset(&d.stream) == Z_OK;
}

// The restart point with the largest output offset not after position.
const RestartPoint* bestPoint(const PackageEntry& entry, uint64_t position, uint32_t compressedSize) {
    const RestartPoint* best = nullptr;
    for (const auto& p : entry.restartPoints) {
        if (p.outputOffset > position || p.inputOffset > compressedSize) continue;
        if (!best || p.outputOffset > best->outputOffset) best = &p;
    }
    return best;
}

}  // namespace

// Rebuilds the point's 32 KB window from its segments and hands the bytes before the
// write position to zlib as its history.
bool primeInflateAt(z_stream_s& stream, const RestartPoint& p) {
    if (p.bitCount > MaxPrimedBits) return false;
    if (p.bitCount > 0) {
        int value = int(p.bitBuffer & ((1u << p.bitCount) - 1));
        if (inflatePrime(&stream, p.bitCount, value) != Z_OK) return false;
    }
    const std::vector<uint8_t>& data = p.windowData;
    if (data.empty()) return true;
    Decoder& d = g_decoder;
    try {
        d.window.assign(WindowSize, 0);
        d.dictionary.resize(WindowSize);
    } catch (const std::bad_alloc&) {
        return false;
    }
    ByteReader segments{data.data(), data.size()};
    while (segments.left() >= 4) {
        uint32_t offset = segments.u16();
        size_t count = std::min<size_t>(segments.u16(), segments.left());
        const uint8_t* bytes = segments.data + segments.pos;
        segments.skip(count);
        // The window is circular: a segment that runs past its end continues at its start.
        for (size_t i = 0; i < count; ++i) d.window[(offset + i) & WindowMask] = bytes[i];
    }
    // Nothing before the member's start can be history.
    uint32_t length = std::min<uint32_t>(WindowSize, p.outputOffset);
    if (length == 0) return true;
    uint32_t first = (uint32_t(p.windowPosition) - length) & WindowMask;
    for (uint32_t i = 0; i < length; ++i) d.dictionary[i] = d.window[(first + i) & WindowMask];
    return inflateSetDictionary(&stream, d.dictionary.data(), length) == Z_OK;
}

int64_t readDeflatedRange(const DataPackage& package, const PackageEntry& entry,
                          uint32_t dataOffset, uint32_t compressedSize, uint32_t size,
                          uint64_t position, uint8_t* dst, int64_t count) {
    if (entry.method != DeflateMethod) {
        setPackageStatus(PackageStatus::BadMethod);
        return 0;
    }
    if (count <= 0 || position >= size) return 0;
    Decoder& d = g_decoder;
    if (!prepareDecoder(d)) {
        setPackageStatus(PackageStatus::NoMemoryEntry);
        return 0;
    }
    const RestartPoint* point = bestPoint(entry, position, compressedSize);
    uint64_t out = 0;
    uint64_t in = 0;
    if (point) {
        if (!primeInflateAt(d.stream, *point)) {
            setPackageStatus(PackageStatus::BadData);
            return 0;
        }
        out = point->outputOffset;
        in = point->inputOffset;
    }
    const uint64_t end = position + uint64_t(count);
    // Compressed bytes the range probably needs, from the member's overall ratio.
    uint64_t expected = size ? (end - out) * compressedSize / size : 0;
    int64_t chunk = std::clamp<int64_t>(int64_t(std::min<uint64_t>(expected, LargestInputChunk)), FirstInputChunk,
                                        LargestInputChunk);
    PackageStatus status = PackageStatus::Ok;
    z_stream& z = d.stream;
    z.avail_in = 0;
    while (out < end) {
        if (z.avail_in == 0) {
            if (in >= compressedSize) {
                status = PackageStatus::DataEnded;
                break;
            }
            int64_t want = std::min<int64_t>(chunk, int64_t(compressedSize - in));
            int64_t got = readAt(package.fd, d.input.data(), want, uint64_t(dataOffset) + in);
            if (got <= 0) {
                // The archive itself ends inside the member's data.
                status = PackageStatus::DataEnded;
                break;
            }
            in += uint64_t(got);
            z.next_in = d.input.data();
            z.avail_in = uInt(got);
            chunk = std::min(chunk * 2, LargestInputChunk);
        }
        if (out < position) {
            // Bytes before the range are decoded and dropped.
            z.next_out = d.scratch.data();
            z.avail_out = uInt(std::min<uint64_t>(WindowSize, position - out));
        } else {
            z.next_out = dst + (out - position);
            z.avail_out = uInt(std::min<uint64_t>(end - out, UINT_MAX));
        }
        uInt inBefore = z.avail_in;
        uInt outBefore = z.avail_out;
        int ret = inflate(&z, Z_NO_FLUSH);
        out += outBefore - z.avail_out;
        if (ret == Z_STREAM_END) {
            // The final block came before the size the header declares.
            if (out < end) status = PackageStatus::BadData;
            break;
        }
        if (ret == Z_MEM_ERROR) {
            status = PackageStatus::NoMemoryEntry;
            break;
        }
        if (ret != Z_OK && ret != Z_BUF_ERROR) {
            status = PackageStatus::BadData;
            break;
        }
        if (z.avail_in == inBefore && z.avail_out == outBefore && z.avail_in > 0) {
            status = PackageStatus::BadData;
            break;
        }
    }
    setPackageStatus(status);
    return out > position ? int64_t(std::min(out, end) - position) : 0;
}
