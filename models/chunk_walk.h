// Walking a sequence of 3DS chunks. Lengths come from the file and may lie: a chunk
// whose length cannot hold its own header refuses the file (it would loop or go
// backwards); a chunk that runs past the end of its sequence is the sequence's last,
// and it is read only up to that end, which is recorded as a loss. Every chunk is
// read within itself: its data, its counts and its sub-chunks end where it does.
// Internal to models/.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "models/load_state.h"

struct Chunk {
    uint16_t id = 0;
    uint32_t length = 0;
    uint64_t start = 0;  // offset of the header in the file
    uint64_t end = 0;    // start + length as the file claims; may lie past its parent or the file
    uint64_t stop = 0;   // where reading it ends: its end, or its sequence's end when that comes first

    uint64_t dataStart() const { return start + chunk3ds::HeaderBytes; }
};

// A sequence of chunk headers from `pos` up to `limit` (at most the file size), inside
// `parent` (for messages; the main chunk for the top level).
struct ChunkWalk {
    uint64_t pos = 0;
    uint64_t limit = 0;
    uint16_t parentId = 0;
    uint64_t parentStart = 0;
    // Where the parent claims to end: past the file's end, a chunk running past the
    // limit was cut with the file; within it, the chunk's own length is at fault.
    uint64_t parentEnd = UINT64_MAX;
};

// The main level: from `pos` to the end of the file, whatever the main chunk's length.
ChunkWalk walkMainLevel(const LoadState& s, const Chunk& main);
// The sub-chunks of `parent` after `skip` bytes of its own data, up to its stop.
ChunkWalk walkInside(const Chunk& parent, uint64_t skip = 0);

// The next chunk of the walk whose id lies in first..last. False at the end of the
// walk, at a header outside the range (left unread), after a refusal, and when the
// length is below the header size (which records the refusal with the offset).
bool nextChunk(LoadState& s, ChunkWalk& w, Chunk& c, uint16_t first = 0x0000, uint16_t last = 0xFFFF);

// The header at `pos` without moving anywhere, its stop at `limit` at the latest;
// false when no whole header lies before `limit`.
bool peekChunk(const LoadState& s, uint64_t pos, uint64_t limit, Chunk& c);

// A reader over the chunk's data after `skip` bytes, ending at its stop.
ByteReader chunkReader(const LoadState& s, const Chunk& c, uint64_t skip = 0);

// Records that `c` runs past the end of the walk `w` that found it: the file is cut
// short when both the chunk and its parent claim bytes past the file's end, otherwise
// the chunk runs past its parent.
void noteOverrun(LoadState& s, const Chunk& c, const ChunkWalk& w);

// Records that `c` holds `held` of the `needed` bytes of its fixed part, so the record
// it would make (`what`: "light \"L\"", "a pivot") is not made.
void noteShortRecord(LoadState& s, const std::string& what, const Chunk& c, size_t needed, size_t held);

// After a walk that takes only some ids (the parts of an object or a mesh): records a
// chunk of another id that ended it while more chunks followed, which are left unread.
// `whose` names the parent ("object \"Box\""), `part` the ids taken ("an object part").
void notePartsStopped(LoadState& s, const ChunkWalk& w, const std::string& whose, const char* part);
