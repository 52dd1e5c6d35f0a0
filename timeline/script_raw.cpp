// Byte-exact writing and reading of the stored script layout for the tools.
#include "timeline/script_raw.h"

#include <algorithm>
#include <cstring>

namespace {

void putBytes(std::vector<uint8_t>& out, const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

void putU8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }

void putI32(std::vector<uint8_t>& out, int32_t v) {
    uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(u >> (8 * i)));
}

void putF64(std::vector<uint8_t>& out, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    for (int i = 0; i < 8; ++i) out.push_back(uint8_t(bits >> (8 * i)));
}

void putLine(std::vector<uint8_t>& out, const std::string& s) {
    putBytes(out, s.data(), s.size());
    out.push_back(13);
    out.push_back(10);
}

// Bounds-checked cursor; a short read sets cutShort and yields zeros.
struct Cursor {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    bool cutShort = false;
    bool oddLineEnd = false;

    size_t left() const { return size - pos; }

    bool take(void* dst, size_t n) {
        if (left() < n) {
            std::memset(dst, 0, n);
            pos = size;
            cutShort = true;
            return false;
        }
        std::memcpy(dst, data + pos, n);
        pos += n;
        return true;
    }
    uint8_t u8() {
        uint8_t b = 0;
        take(&b, 1);
        return b;
    }
    int32_t i32() {
        uint8_t b[4];
        take(b, 4);
        return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    }
    double f64() {
        uint8_t b[8];
        take(b, 8);
        uint64_t bits = 0;
        for (int i = 7; i >= 0; --i) bits = bits << 8 | b[i];
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    // The whole line as stored; a line without its carriage return is cut short.
    std::string line() {
        std::string s;
        if (pos >= size) {
            cutShort = true;
            return s;
        }
        while (pos < size) {
            uint8_t c = data[pos++];
            if (c == 13) {
                if (pos < size) {
                    if (data[pos] != 10) oddLineEnd = true;
                    ++pos;
                } else {
                    oddLineEnd = true;
                }
                return s;
            }
            s.push_back(char(c));
        }
        // The data stopped inside the line.
        cutShort = true;
        return s;
    }
};

bool readParam(Cursor& c, RawParam& p) {
    p.name = c.line();
    p.mode = c.u8();
    p.constant = c.f64();
    p.frequency = c.f64();
    p.amplitude = c.f64();
    p.offset = c.f64();
    p.phaseDegrees = c.f64();
    size_t keyCount = c.u8();
    if (c.cutShort || c.left() < keyCount * 16) {
        c.pos = c.size;
        c.cutShort = true;
        return false;
    }
    p.keys.resize(keyCount);
    for (RawKey& k : p.keys) {
        k.t = c.f64();
        k.v = c.f64();
    }
    p.minimum = c.f64();
    p.maximum = c.f64();
    p.text = c.line();
    return !c.cutShort;
}

bool readTrack(Cursor& c, RawTrack& t) {
    t.label = c.line();
    t.id = c.i32();
    t.start = c.f64();
    t.offset = c.f64();
    t.length = c.f64();
    t.layer = c.u8();
    t.extra[0] = c.u8();
    t.extra[1] = c.u8();
    t.speed = c.f64();
    t.enabled = c.u8();
    size_t effectCount = c.u8();
    if (c.cutShort) return false;
    t.effects.resize(effectCount);
    for (RawEffect& e : t.effects) {
        e.type = c.line();
        e.command = c.line();
        size_t paramCount = c.u8();
        if (c.cutShort) return false;
        e.params.resize(paramCount);
        for (RawParam& p : e.params)
            if (!readParam(c, p)) return false;
    }
    return true;
}

bool readScript(Cursor& c, RawScript& s) {
    s.note1 = c.line();
    s.note2 = c.line();
    s.start = c.f64();
    s.note3 = c.line();
    s.extra1 = c.f64();
    s.end = c.f64();
    s.extra2 = c.f64();
    s.title = c.line();
    int32_t markerCount = c.i32();
    if (c.cutShort) return false;
    if (markerCount > 0) {
        s.markers.reserve(std::min(size_t(markerCount), c.left() / 8));
        for (int32_t i = 0; i < markerCount; ++i) {
            double m = c.f64();
            if (c.cutShort) return false;
            s.markers.push_back(m);
        }
    }
    s.extra3 = c.i32();
    int32_t trackCount = c.i32();
    if (c.cutShort) return false;
    if (trackCount > 0) {
        // A complete track takes at least 43 bytes.
        s.tracks.reserve(std::min(size_t(trackCount), c.left() / 43));
        for (int32_t i = 0; i < trackCount; ++i) {
            RawTrack t;
            if (!readTrack(c, t)) return false;
            s.tracks.push_back(std::move(t));
        }
    }
    return true;
}

}  // namespace

std::vector<uint8_t> writeRawScript(const RawScript& s) {
    std::vector<uint8_t> out;
    putLine(out, s.note1);
    putLine(out, s.note2);
    putF64(out, s.start);
    putLine(out, s.note3);
    putF64(out, s.extra1);
    putF64(out, s.end);
    putF64(out, s.extra2);
    putLine(out, s.title);
    putI32(out, int32_t(s.markers.size()));
    for (double m : s.markers) putF64(out, m);
    putI32(out, s.extra3);
    putI32(out, int32_t(s.tracks.size()));
    for (const RawTrack& t : s.tracks) {
        putLine(out, t.label);
        putI32(out, t.id);
        putF64(out, t.start);
        putF64(out, t.offset);
        putF64(out, t.length);
        putU8(out, t.layer);
        putU8(out, t.extra[0]);
        putU8(out, t.extra[1]);
        putF64(out, t.speed);
        putU8(out, t.enabled);
        putU8(out, uint8_t(t.effects.size()));
        for (const RawEffect& e : t.effects) {
            putLine(out, e.type);
            putLine(out, e.command);
            putU8(out, uint8_t(e.params.size()));
            for (const RawParam& p : e.params) {
                putLine(out, p.name);
                putU8(out, p.mode);
                putF64(out, p.constant);
                putF64(out, p.frequency);
                putF64(out, p.amplitude);
                putF64(out, p.offset);
                putF64(out, p.phaseDegrees);
                putU8(out, uint8_t(p.keys.size()));
                for (const RawKey& k : p.keys) {
                    putF64(out, k.t);
                    putF64(out, k.v);
                }
                putF64(out, p.minimum);
                putF64(out, p.maximum);
                putLine(out, p.text);
            }
        }
    }
    return out;
}

RawReadResult readRawScript(const uint8_t* data, size_t size, RawScript& s) {
    Cursor c{data, data ? size : 0};
    s = RawScript{};
    bool complete = readScript(c, s);
    return {complete, c.pos, c.oddLineEnd};
}
