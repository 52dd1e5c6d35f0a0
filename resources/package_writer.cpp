// Writing data packages with restart points at full flushes.
#include "resources/package_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "resources/bytes.h"
#include "resources/package_internal.h"

namespace {

// ZIP version 2.0, needed for deflate.
constexpr uint16_t VersionNeeded = 20;
constexpr uint16_t VersionMadeBy = (3 << 8) | 20;  // Unix, 2.0
// Unix mode 0100644 (a regular file, rw-r--r--) in the high 16 bits of the external attributes.
constexpr uint32_t RegularFileAttributes = 0100644u << 16;
// Every member carries the same date so that the same files give the same bytes:
// 1980-01-01 00:00, the first day DOS dates can hold.
constexpr uint16_t FixedDosTime = 0;
// DOS dates hold the day in bits 0-4, the month in bits 5-8 and the years since 1980 in bits 9-15,
// so day 1 of month 1, year 0, is (1 << 5) | 1.
constexpr uint16_t FixedDosDate = (1 << 5) | 1;
// The end record's entry counts are 16-bit fields.
constexpr size_t MaxMembers = 65535;

// offset advances only after a complete write; it supplies each member's header offset and the
// directory offset.
bool writeBytes(PackageWriter& w, const void* data, size_t size) {
    if (size && std::fwrite(data, 1, size, w.out) != size) {
        w.error = "cannot write " + w.path;
        return false;
    }
    w.offset += size;
    return true;
}

// Runs deflate until it has taken all input and, for a flush, written everything.
bool runDeflate(z_stream& z, std::vector<uint8_t>& out, int flush) {
    // The stream is appended to out at z.total_out, so out holds the whole member across calls.
    // When under 64 bytes are free it grows to size * 2 + 4096 before deflate runs again.
    for (;;) {
        if (out.size() - z.total_out < 64) out.resize(out.size() * 2 + 4096);
        z.next_out = out.data() + z.total_out;
        z.avail_out = uInt(std::min<size_t>(out.size() - z.total_out, UINT32_MAX));
        int ret = deflate(&z, flush);
        if (ret == Z_STREAM_END) return true;
        // Z_BUF_ERROR only means no progress was possible. After a full output buffer the loop
        // grows the buffer and tries again.
        if (ret != Z_OK && ret != Z_BUF_ERROR) return false;
        // With output room left, deflate stopped for lack of input. Z_FINISH keeps looping until
        // Z_STREAM_END.
        if (z.avail_out > 0) {
            // Room was left, so deflate has done all it can with this input.
            if (flush != Z_FINISH && z.avail_in == 0) return true;
            if (ret == Z_BUF_ERROR) return false;
        }
    }
}

// k indices out of n, spread evenly (k <= n).
std::vector<size_t> evenlySpread(size_t n, size_t k) {
    // Takes the middle of each of k equal slices: for n = 10 and k = 3, 10/6, 30/6 and 50/6 give
    // indices 1, 5 and 8.
    std::vector<size_t> idx;
    for (size_t j = 0; j < k; ++j) idx.push_back((2 * j + 1) * n / (2 * k));
    return idx;
}

// The comment for keep[i] points of member i (evenly spread); members with none are left out.
std::vector<uint8_t> buildComment(const std::vector<PackageWriterMember>& members, const std::vector<size_t>& keep) {
    // The layout is "OMZ", then for each member its name, a zero byte, its records and the 0xFF
    // terminator. A record's fixed fields are u32 + u32 + u32 + u16 + u16, which is 16 bytes,
    // matching RecordHeaderSize, followed by the window bytes.
    std::vector<uint8_t> c = {'O', 'M', 'Z'};
    ByteWriter w{c};
    for (size_t i = 0; i < members.size(); ++i) {
        if (keep[i] == 0) continue;
        const auto& m = members[i];
        c.insert(c.end(), m.name.begin(), m.name.end());
        c.push_back(0);
        for (size_t j : evenlySpread(m.restartPoints.size(), keep[i])) {
            const RestartPoint& p = m.restartPoints[j];
            w.u32(p.inputOffset);
            w.u32(p.outputOffset);
            // The bit buffer takes the low 16 bits and the bit count bits 16-23.
            w.u32(uint32_t(p.bitBuffer) | (uint32_t(p.bitCount) << 16));
            w.u16(p.windowPosition);
            w.u16(uint16_t(p.windowData.size()));
            c.insert(c.end(), p.windowData.begin(), p.windowData.end());
        }
        c.push_back(EndOfRecords);
    }
    return c;
}

}  // namespace

// Declared ahead so that encodeRestartIndex can call it before its definition.
static std::vector<uint8_t> encodeUsableIndex(const std::vector<PackageWriterMember>& members, size_t maxBytes,
                                              size_t& kept, size_t& total);

// Window bits of -15 select raw deflate with no zlib header, as the member data is written. The
// point is primed, exactly expectedSize bytes are decoded from inputOffset and compared with the
// original. A zero-length range skips inflate and passes once priming succeeds.
bool verifyRestartPoint(const std::vector<uint8_t>& compressed, const RestartPoint& point,
                        const uint8_t* expected, size_t expectedSize) {
    if (point.inputOffset > compressed.size()) return false;
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return false;
    bool ok = primeInflateAt(z, point);
    std::vector<uint8_t> out(expectedSize);
    if (ok) {
        z.next_in = const_cast<uint8_t*>(compressed.data() + point.inputOffset);
        z.avail_in = uInt(compressed.size() - point.inputOffset);
        z.next_out = out.data();
        z.avail_out = uInt(expectedSize);
        int ret = expectedSize ? inflate(&z, Z_NO_FLUSH) : Z_OK;
        ok = (ret == Z_OK || ret == Z_STREAM_END) && z.avail_out == 0 &&
             std::equal(out.begin(), out.end(), expected);
    }
    inflateEnd(&z);
    return ok;
}

bool deflateWithRestartPoints(const uint8_t* data, size_t size, uint32_t every,
                              std::vector<uint8_t>& compressed, std::vector<RestartPoint>& points) {
    // Only a starting size; runDeflate grows the buffer as needed.
    compressed.assign(size / 2 + 4096, 0);
    points.clear();
    z_stream z{};
    // Level 9 compression with raw deflate (negative window bits) and zlib's default memory level
    // 8.
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    bool ok = true;
    // With every set to 0 the first target is the whole input, so the loop deflates everything and
    // records no points.
    size_t next = every ? every : size;
    // Input is fed up to each boundary in turn: for size 100000 and every 32768, the targets are
    // 32768, 65536, 98304 and then 100000.
    while (ok && z.total_in < size) {
        size_t target = std::min(next, size);
        z.next_in = const_cast<uint8_t*>(data + z.total_in);
        z.avail_in = uInt(target - z.total_in);
        ok = runDeflate(z, compressed, Z_NO_FLUSH);
        if (!ok || z.total_in >= size) break;
        // A full flush ends the block and forgets the history, so decoding can start
        // here with no window. A record must not begin with the end byte 0xFF, so a
        // point whose offset ends in 0xFF moves on by one input byte.
        ok = runDeflate(z, compressed, Z_FULL_FLUSH);
        // For example, a flush ending at output offset 0x1FF feeds one more byte and flushes
        // again, which moves the offset on.
        while (ok && (z.total_out & 0xFF) == 0xFF && z.total_in < size) {
            z.next_in = const_cast<uint8_t*>(data + z.total_in);
            z.avail_in = 1;
            ok = runDeflate(z, compressed, Z_FULL_FLUSH);
        }
        // The while loop may have stopped because input ran out, so the point is recorded only
        // when input remains and its offset's low byte is not 0xFF.
        if (ok && z.total_in < size && (z.total_out & 0xFF) != 0xFF) {
            RestartPoint p;
            p.inputOffset = uint32_t(z.total_out);
            p.outputOffset = uint32_t(z.total_in);
            // The bit buffer, bit count and window data stay empty. A full flush ends
            // byte-aligned, and later data cannot refer back past it.
            p.windowPosition = uint16_t(z.total_in & WindowMask);
            points.push_back(p);
        }
        // Boundaries stay at multiples of every even when single-byte steps carried total_in past
        // one.
        next += every;
    }
    z.avail_in = 0;
    // Input is already consumed; Z_FINISH only emits the final block.
    ok = ok && runDeflate(z, compressed, Z_FINISH);
    compressed.resize(z.total_out);
    deflateEnd(&z);
    if (!ok) return false;
    // Check each point up to the next one; together they cover the whole member.
    std::vector<RestartPoint> verified;
    // A point that fails the check is dropped; the member's data itself is still valid.
    for (size_t i = 0; i < points.size(); ++i) {
        size_t from = points[i].outputOffset;
        size_t to = i + 1 < points.size() ? points[i + 1].outputOffset : size;
        if (verifyRestartPoint(compressed, points[i], data + from, to - from)) verified.push_back(points[i]);
    }
    points.swap(verified);
    return true;
}

std::vector<uint8_t> encodeRestartIndex(const std::vector<PackageWriterMember>& given, size_t maxBytes,
                                        size_t& kept, size_t& total) {
    // A record whose first byte is 0xFF would read as the end of its member's records,
    // and a member without a name cannot be matched: such points are left out.
    std::vector<PackageWriterMember> members = given;
    size_t unusable = 0;
    for (auto& m : members) {
        size_t before = m.restartPoints.size();
        std::erase_if(m.restartPoints, [&](const RestartPoint& p) {
            // The window's byte count is stored in 16 bits, so larger windows cannot be encoded.
            return (p.inputOffset & 0xFF) == 0xFF || m.name.empty() || p.windowData.size() > 0xFFFF;
        });
        unusable += before - m.restartPoints.size();
    }
    std::vector<uint8_t> comment = encodeUsableIndex(members, maxBytes, kept, total);
    // Dropped points count toward total, so the caller's "kept of total" note includes them.
    total += unusable;
    return comment;
}

static std::vector<uint8_t> encodeUsableIndex(const std::vector<PackageWriterMember>& members, size_t maxBytes,
                                              size_t& kept, size_t& total) {
    total = 0;
    std::vector<size_t> keep(members.size());
    // keep starts at every member's full count, and total is their sum.
    for (size_t i = 0; i < members.size(); ++i) total += keep[i] = members[i].restartPoints.size();
    kept = total;
    std::vector<uint8_t> comment = buildComment(members, keep);
    if (comment.size() <= maxBytes) return comment;
    // Too many: try ever fewer points, shared out in proportion to each member's count
    // (largest remainders first), until the comment fits.
    for (size_t want = total; want-- > 0;) {
        std::vector<std::pair<size_t, size_t>> remainders;
        size_t given = 0;
        for (size_t i = 0; i < members.size(); ++i) {
            size_t n = members[i].restartPoints.size();
            keep[i] = want * n / total;
            given += keep[i];
            remainders.push_back({want * n % total, i});
        }
        // A stable sort keeps member order among equal remainders.
        std::stable_sort(remainders.begin(), remainders.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (size_t r = 0; given < want && r < remainders.size(); ++r, ++given) ++keep[remainders[r].second];
        // A cheap size estimate skips the sizes that clearly cannot fit.
        size_t estimate = 3;
        for (size_t i = 0; i < members.size(); ++i)
            if (keep[i]) estimate += members[i].name.size() + 2 + keep[i] * RecordHeaderSize;
        if (estimate > maxBytes) continue;
        comment = buildComment(members, keep);
        if (comment.size() <= maxBytes) {
            kept = want;
            return comment;
        }
    }
    // Reached only when maxBytes is below 3, since with want 0 the comment is "OMZ" alone.
    kept = 0;
    return {'O', 'M', 'Z'};
}

// Resets all per-package state; "wb" truncates any existing file.
bool beginPackage(PackageWriter& w, const std::string& path) {
    w.path = path;
    w.offset = 0;
    w.members.clear();
    w.notes.clear();
    w.indexedPoints = 0;
    w.out = std::fopen(path.c_str(), "wb");
    if (!w.out) {
        w.error = "cannot create " + path;
        return false;
    }
    return true;
}

bool addEncodedPackageMember(PackageWriter& w, const std::string& name, int32_t method,
                             const std::vector<uint8_t>& encoded, uint32_t size, uint32_t crc,
                             std::vector<RestartPoint> restartPoints) {
    // An empty name could not be matched, and the name length must fit the reader's 255-byte
    // limit.
    if (name.empty() || name.size() > MaxMemberName) {
        w.error = "member name \"" + name + "\" is empty or longer than 255 bytes";
        return false;
    }
    // Counts the 30-byte header, the name and the data, so the next header's offset still fits in
    // 32 bits.
    if (w.members.size() >= MaxMembers || w.offset + 30 + name.size() + encoded.size() > UINT32_MAX) {
        w.error = "package would exceed the 65535 members or 4 GB of the format";
        return false;
    }
    PackageWriterMember m;
    m.name = name;
    m.method = method;
    m.crc = crc;
    m.compressedSize = uint32_t(encoded.size());
    m.size = size;
    // The offset before the write is this member's header offset, which the central directory
    // needs.
    m.headerOffset = uint32_t(w.offset);
    m.restartPoints = std::move(restartPoints);
    std::vector<uint8_t> h;
    ByteWriter header{h};
    header.u32(LocalHeaderSignature);
    header.u16(VersionNeeded);
    header.u16(0);  // flags: sizes are here, no data descriptor
    header.u16(uint16_t(method));
    header.u16(FixedDosTime);
    header.u16(FixedDosDate);
    header.u32(crc);
    header.u32(m.compressedSize);
    header.u32(size);
    header.u16(uint16_t(name.size()));
    header.u16(0);
    h.insert(h.end(), name.begin(), name.end());
    if (!writeBytes(w, h.data(), h.size()) || !writeBytes(w, encoded.data(), encoded.size())) return false;
    // The member is recorded only after both its header and its data were written.
    w.members.push_back(std::move(m));
    return true;
}

// The deflated form is kept only when strictly smaller than the input; otherwise, or when store is
// set, the bytes are stored with no restart points. Empty data is therefore always stored.
bool addPackageMember(PackageWriter& w, const std::string& name, const uint8_t* data, size_t size,
                      uint32_t restartEvery, bool store) {
    if (size > UINT32_MAX) {
        w.error = "\"" + name + "\" is larger than 4 GB";
        return false;
    }
    uint32_t crc = uint32_t(crc32(0, data, uInt(size)));
    std::vector<uint8_t> compressed;
    std::vector<RestartPoint> points;
    if (!store) {
        if (!deflateWithRestartPoints(data, size, restartEvery, compressed, points)) {
            w.error = "cannot deflate \"" + name + "\"";
            return false;
        }
        if (compressed.size() < size)
            return addEncodedPackageMember(w, name, DeflateMethod, compressed, uint32_t(size), crc, std::move(points));
    }
    std::vector<uint8_t> raw(data, data + size);
    return addEncodedPackageMember(w, name, StoredMethod, raw, uint32_t(size), crc, {});
}

bool finishPackage(PackageWriter& w, const std::vector<uint8_t>* comment) {
    std::vector<uint8_t> index;
    // A supplied comment is written as given, leaving indexedPoints at 0 and adding no note.
    if (comment) {
        index = *comment;
    } else {
        size_t kept = 0, total = 0;
        index = encodeRestartIndex(w.members, MaxPackageComment, kept, total);
        w.indexedPoints = kept;
        if (kept < total)
            w.notes.push_back("kept " + std::to_string(kept) + " of " + std::to_string(total) +
                              " restart points: the index must fit in the " +
                              std::to_string(MaxPackageComment) + "-byte archive comment");
    }
    // The end record holds the comment length in 16 bits.
    if (index.size() > 0xFFFF) {
        w.error = "archive comment longer than 65535 bytes";
        return false;
    }
    // The central directory starts right after the last member's data.
    uint64_t directoryOffset = w.offset;
    std::vector<uint8_t> d;
    ByteWriter directory{d};
    for (const auto& m : w.members) {
        directory.u32(CentralHeaderSignature);
        directory.u16(VersionMadeBy);
        directory.u16(VersionNeeded);
        directory.u16(0);
        directory.u16(uint16_t(m.method));
        directory.u16(FixedDosTime);
        directory.u16(FixedDosDate);
        directory.u32(m.crc);
        directory.u32(m.compressedSize);
        directory.u32(m.size);
        directory.u16(uint16_t(m.name.size()));
        directory.u16(0);  // extra
        directory.u16(0);  // comment
        directory.u16(0);  // disk
        directory.u16(0);  // internal attributes
        directory.u32(RegularFileAttributes);
        directory.u32(m.headerOffset);
        d.insert(d.end(), m.name.begin(), m.name.end());
    }
    // The check comes before anything is written, so the directory offset and size both fit in the
    // end record's 32-bit fields.
    if (directoryOffset + d.size() > UINT32_MAX) {
        w.error = "package would exceed the 4 GB of the format";
        return false;
    }
    std::vector<uint8_t> e;
    ByteWriter end{e};
    // The 22-byte end record followed by its comment, as readRestartIndex looks for it near the
    // end of the file.
    end.u32(EndRecordSignature);
    end.u16(0);
    end.u16(0);
    end.u16(uint16_t(w.members.size()));
    end.u16(uint16_t(w.members.size()));
    end.u32(uint32_t(d.size()));
    end.u32(uint32_t(directoryOffset));
    end.u16(uint16_t(index.size()));
    e.insert(e.end(), index.begin(), index.end());
    bool ok = writeBytes(w, d.data(), d.size()) && writeBytes(w, e.data(), e.size());
    // A failure from fclose's final flush is reported only when no earlier write failed. out is
    // cleared in either case.
    if (std::fclose(w.out) != 0 && ok) {
        w.error = "cannot write " + w.path;
        ok = false;
    }
    w.out = nullptr;
    return ok;
}
