// Chunk headers and sequences of chunks, with the checks on their lengths.
#include "models/chunk_walk.h"

#include <algorithm>
#include <cstdio>

ChunkWalk walkToEnd(const LoadState& s, uint64_t pos) { return {std::min<uint64_t>(pos, s.size), s.size}; }

ChunkWalk walkInside(const LoadState& s, const Chunk& parent, uint64_t skip) {
    const uint64_t limit = std::min<uint64_t>(parent.end, s.size);
    return {std::min(parent.dataStart() + skip, limit), limit};
}

bool peekChunk(const LoadState& s, uint64_t pos, Chunk& c) {
    if (pos > s.size || s.size - pos < chunk3ds::HeaderBytes) return false;
    ByteReader r = readerAt(s, size_t(pos));
    c.id = r.u16();
    c.length = r.u32();
    c.start = pos;
    // 64-bit sum: a length near 4 GiB cannot wrap around to an earlier offset.
    c.end = pos + c.length;
    return true;
}

bool nextChunk(LoadState& s, ChunkWalk& w, Chunk& c, uint16_t first, uint16_t last) {
    if (s.failed() || w.pos > w.limit || w.limit - w.pos < chunk3ds::HeaderBytes) return false;
    if (!peekChunk(s, w.pos, c) || c.id < first || c.id > last) return false;
    if (c.length < chunk3ds::HeaderBytes) {
        char msg[128];
        std::snprintf(msg, sizeof msg, "chunk 0x%04X at offset %llu has length %u, less than its %zu-byte header",
                      unsigned(c.id), static_cast<unsigned long long>(c.start), unsigned(c.length),
                      chunk3ds::HeaderBytes);
        s.error = msg;
        return false;
    }
    w.pos = c.end;
    return true;
}
