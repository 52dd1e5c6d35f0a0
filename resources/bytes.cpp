// Little-endian reading with bounds checks, and writing.
#include "resources/bytes.h"

#include <bit>
#include <cstring>

namespace {

// Takes n bytes, least significant first; zero (and the reader stopped) when they
// are not all there.
uint64_t takeLe(ByteReader& r, size_t n) {
    // left() counts 0 once pos has passed size, so a stopped reader fails every later read here.
    if (r.left() < n) {
        r.halt(ReadStop::RanOut);
        return 0;
    }
    uint64_t v = 0;
    // The loop reads from the last byte down, shifting each one in, so bytes 01 02 give 0x0201.
    for (size_t i = n; i-- > 0;) v = v << 8 | r.data[r.pos + i];
    r.pos += n;
    return v;
}

void putLe(std::vector<uint8_t>& out, uint64_t v, size_t n) {
    for (size_t i = 0; i < n; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

void ByteReader::halt(ReadStop why) {
    // Only the first stop is recorded; later halts just keep pos at size.
    if (ok()) {
        stop = why;
        stopOffset = pos < size ? pos : size;
    }
    pos = size;
}

uint8_t ByteReader::u8() { return uint8_t(takeLe(*this, 1)); }
uint16_t ByteReader::u16() { return uint16_t(takeLe(*this, 2)); }
uint32_t ByteReader::u32() { return uint32_t(takeLe(*this, 4)); }
int32_t ByteReader::i32() { return int32_t(u32()); }
// The bits are reinterpreted, not converted, so the four bytes are taken as the float's bit
// pattern.
float ByteReader::f32() { return std::bit_cast<float>(u32()); }
double ByteReader::f64() { return std::bit_cast<double>(takeLe(*this, 8)); }

bool ByteReader::bytes(void* dst, size_t n) {
    if (left() < n) {
        if (n) std::memset(dst, 0, n);
        halt(ReadStop::RanOut);
        return false;
    }
    if (n) std::memcpy(dst, data + pos, n);
    pos += n;
    return true;
}

bool ByteReader::skip(size_t n) {
    if (left() < n) {
        halt(ReadStop::RanOut);
        return false;
    }
    pos += n;
    return true;
}

std::string ByteReader::zeroTerminated() {
    std::string s;
    const size_t start = pos;
    while (pos < size) {
        uint8_t c = data[pos++];
        if (c == 0) return s;
        s.push_back(char(c));
    }
    // pos goes back to where the string began, so stopOffset records that start rather than the
    // end of the data.
    pos = start;
    halt(ReadStop::RanOut);
    return s;
}

ByteReader ByteReader::chunk(size_t n) {
    ByteReader part;
    // The part starts at its own pos 0 with no stop, independent of this reader's later reads.
    part.data = data + pos;
    part.size = n <= left() ? n : left();
    if (n > left()) {
        // halt runs before pos moves, so stopOffset is where the over-long chunk began.
        halt(ReadStop::ChunkPastEnd);
    } else {
        pos += n;
    }
    return part;
}

void ByteWriter::u16(uint16_t v) { putLe(out, v, 2); }
void ByteWriter::u32(uint32_t v) { putLe(out, v, 4); }
void ByteWriter::f32(float v) { putLe(out, std::bit_cast<uint32_t>(v), 4); }
void ByteWriter::f64(double v) { putLe(out, std::bit_cast<uint64_t>(v), 8); }

void ByteWriter::bytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    // An empty write appends nothing, and p is not read.
    if (n) out.insert(out.end(), b, b + n);
}
