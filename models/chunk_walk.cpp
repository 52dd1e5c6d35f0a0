// Chunk headers and sequences of chunks, with the checks on their lengths.
#include "models/chunk_walk.h"

#include <algorithm>
#include <cstdio>

// With the file size as the limit and parentEnd at UINT64_MAX, any chunk overrunning this level is
// reported as the file being cut short.
ChunkWalk walkMainLevel(const LoadState& s, const Chunk& main) {
    return {std::min<uint64_t>(main.dataStart(), s.size), s.size, main.id, main.start, UINT64_MAX};
}

// The limit is the parent's stop, not its end, so sub-chunks end where the parent was cut; a skip
// past the stop leaves an empty walk with pos equal to limit.
ChunkWalk walkInside(const Chunk& parent, uint64_t skip) {
    return {std::min(parent.dataStart() + skip, parent.stop), parent.stop, parent.id, parent.start, parent.end};
}

bool peekChunk(const LoadState& s, uint64_t pos, uint64_t limit, Chunk& c) {
    limit = std::min<uint64_t>(limit, s.size);
    // Testing pos > limit first keeps limit - pos from wrapping. With limit 100 and pos 96 only 4
    // bytes remain, fewer than the 6-byte header, so there is no chunk.
    if (pos > limit || limit - pos < chunk3ds::HeaderBytes) return false;
    ByteReader r{s.data, size_t(limit), size_t(pos)};
    c.id = r.u16();
    c.length = r.u32();
    c.start = pos;
    // 64-bit sum: a length near 4 GiB cannot wrap around to an earlier offset.
    c.end = pos + c.length;
    c.stop = std::min(c.end, limit);
    return true;
}

ByteReader chunkReader(const LoadState& s, const Chunk& c, uint64_t skip) {
    ByteReader r;
    r.data = s.data;
    r.size = size_t(std::min<uint64_t>(c.stop, s.size));
    r.pos = size_t(std::min<uint64_t>(c.dataStart() + skip, r.size));
    return r;
}

void noteOverrun(LoadState& s, const Chunk& c, const ChunkWalk& w) {
    char msg[200];
    // Example: a chunk at 990 claiming 50 bytes of a 1000-byte file ends at 1040; with its parent
    // also ending past 1000, the message reports 40 bytes more than the file holds.
    if (c.end > s.size && w.parentEnd > s.size) {
        std::snprintf(msg, sizeof msg,
                      "the file is cut short: chunk %s claims %u bytes, %llu more than the file holds; "
                      "read up to the end of the file",
                      chunkPlace(c.id, c.start).c_str(), unsigned(c.length),
                      static_cast<unsigned long long>(c.end - s.size));
        noteLoss(s, Loss::FileCutShort, msg);
        return;
    }
    std::snprintf(msg, sizeof msg, "chunk %s runs %llu bytes past the end of its parent, chunk %s; read up to that end",
                  chunkPlace(c.id, c.start).c_str(), static_cast<unsigned long long>(c.end - w.limit),
                  chunkPlace(w.parentId, w.parentStart).c_str());
    noteLoss(s, Loss::PastParent, msg);
}

bool nextChunk(LoadState& s, ChunkWalk& w, Chunk& c, uint16_t first, uint16_t last) {
    // A header outside first..last fails without moving w.pos, so a later walk from the same place
    // can still read it.
    if (s.failed() || !peekChunk(s, w.pos, w.limit, c) || c.id < first || c.id > last) return false;
    // A length below 6 would leave w.pos at or before its current place, and a zero length would
    // return the same header forever.
    if (c.length < chunk3ds::HeaderBytes) {
        char msg[128];
        std::snprintf(msg, sizeof msg, "chunk 0x%04X at offset %llu has length %u, less than its %zu-byte header",
                      unsigned(c.id), static_cast<unsigned long long>(c.start), unsigned(c.length),
                      chunk3ds::HeaderBytes);
        s.error = msg;
        return false;
    }
    if (c.end > w.limit) noteOverrun(s, c, w);
    // Advancing to the claimed end even after an overrun puts pos beyond limit, so the next
    // peekChunk fails and this chunk is the walk's last.
    w.pos = c.end;
    return true;
}

void noteShortRecord(LoadState& s, const std::string& what, const Chunk& c, size_t needed, size_t held) {
    noteLoss(s, Loss::ShortRecord,
             what + " (chunk " + chunkPlace(c.id, c.start) + ") holds " + std::to_string(held) + " of its " +
                 std::to_string(needed) + " bytes and is not read");
}

void notePartsStopped(LoadState& s, const ChunkWalk& w, const std::string& whose, const char* part) {
    Chunk c;
    // No loss when no header follows or the stopping chunk reaches the limit, since then nothing
    // lies after it.
    if (s.failed() || !peekChunk(s, w.pos, w.limit, c) || c.end >= w.limit) return;
    noteLoss(s, Loss::PartsStopped,
             whose + ": chunk " + chunkPlace(c.id, c.start) + " is not " + part + ", so the " +
                 std::to_string(w.limit - c.end) + " bytes after it in chunk " + chunkPlace(w.parentId, w.parentStart) +
                 " are not read");
}
