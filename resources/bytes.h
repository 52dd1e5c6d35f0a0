// Little-endian bytes: a bounds-checked reader over a block of memory and a writer
// that appends to a vector. Every stored format of the project (package headers,
// the restart index, the timeline script, packed image headers, model chunks) is read
// and written through these; what the bytes mean is left to each format's code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Why a reader stopped.
enum class ReadStop : uint8_t {
    None,          // every read so far was whole
    RanOut,        // a read asked for more bytes than were left
    ChunkPastEnd,  // a chunk was longer than what its parent had left
};

// A cursor over [data, data + size). A read that finds too few bytes never looks
// past the end: it yields zeros, consumes what was left and stops the reader, as
// does every read after it. The first stop is kept with the offset where it
// happened. Copying a reader gives an independent cursor over the same bytes.
struct ByteReader {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;                 // next byte; size once stopped
    ReadStop stop = ReadStop::None;
    size_t stopOffset = 0;          // where the read that stopped the reader began

    bool ok() const { return stop == ReadStop::None; }
    size_t left() const { return pos < size ? size - pos : 0; }
    // The next byte without consuming it; 0 at the end (the reader does not stop).
    uint8_t peek() const { return pos < size ? data[pos] : 0; }

    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    int32_t i32();
    float f32();
    double f64();
    // Copies n bytes into dst (zeros when they are not all there).
    bool bytes(void* dst, size_t n);
    bool skip(size_t n);
    // Bytes up to a zero byte, which is consumed. Data that ends first gives what
    // was there and stops the reader.
    std::string zeroTerminated();
    // The next n bytes as a reader of their own, checked against what is left: a
    // chunk that runs past the end covers what is there and stops this reader.
    ByteReader chunk(size_t n);
    // Stops the reader at the current position (a caller's own check failed).
    void halt(ReadStop why);
};

// Appends to `out`, least significant byte first.
struct ByteWriter {
    std::vector<uint8_t>& out;

    void u8(uint8_t v) { out.push_back(v); }
    void u16(uint16_t v);
    void u32(uint32_t v);
    void i32(int32_t v) { u32(uint32_t(v)); }
    void f32(float v);
    void f64(double v);
    void bytes(const void* p, size_t n);
};
