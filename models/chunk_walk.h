// Walking a sequence of 3DS chunks. Lengths come from the file and may lie: a chunk
// whose length cannot hold its own header refuses the file (it would loop or go
// backwards), and a chunk that runs past the end of its sequence is the sequence's
// last. Internal to models/.
#pragma once
#include <cstddef>
#include <cstdint>

#include "models/load_state.h"

struct Chunk {
    uint16_t id = 0;
    uint32_t length = 0;
    uint64_t start = 0;  // offset of the header in the file
    uint64_t end = 0;    // start + length; may lie past the end of the file

    uint64_t dataStart() const { return start + chunk3ds::HeaderBytes; }
};

// A sequence of chunk headers from `pos` up to `limit` (at most the file size).
struct ChunkWalk {
    uint64_t pos = 0;
    uint64_t limit = 0;
};

// A walk from `pos` to the end of the file.
ChunkWalk walkToEnd(const LoadState& s, uint64_t pos);
// A walk over the sub-chunks of `parent` after `skip` bytes of its own data, ending
// where the parent ends or the file does.
ChunkWalk walkInside(const LoadState& s, const Chunk& parent, uint64_t skip = 0);

// The next chunk of the walk whose id lies in first..last. False at the end of the
// walk, at a header outside the range (left unread), after a refusal, and when the
// length is below the header size (which records the refusal with the offset).
bool nextChunk(LoadState& s, ChunkWalk& w, Chunk& c, uint16_t first = 0x0000, uint16_t last = 0xFFFF);

// The header at `pos` without moving anywhere; false when no whole header is there.
bool peekChunk(const LoadState& s, uint64_t pos, Chunk& c);
