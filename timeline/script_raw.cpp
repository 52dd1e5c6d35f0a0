// Byte-exact writing and reading of the stored script layout.
#include "timeline/script_raw.h"

#include <algorithm>

namespace {

// A complete track takes at least this many bytes (lines take their carriage
// return and the byte after it); reservations never go beyond what the data holds.
constexpr size_t MinLineBytes = 2;
// The fixed part of a track with no effects: 2 for the label's line end, 4 for the id, 24 for
// start, offset and length, 1 for the layer, 2 for the extra bytes, 8 for the speed, 1 for enabled
// and 1 for the effect count, which comes to 43 bytes.
constexpr size_t MinTrackBytes = MinLineBytes + 4 + 3 * 8 + 1 + 2 + 8 + 1 + 1;
// A marker is one f64 and a key is two (t and v), so a curve of 3 keys needs 48 bytes.
constexpr size_t MarkerBytes = 8;
constexpr size_t KeyBytes = 16;
// No editor writes a script anywhere near this size: a count whose items would pass
// it was read from bytes that are not a script, not from a script cut short.
constexpr uint64_t LargestScriptBytes = uint64_t(1) << 31;

// readRawLine stops at the CR and skips the byte after it, so the LF written here is consumed with
// the line and never starts the next one.
void putLine(ByteWriter& w, const std::string& s) {
    w.bytes(s.data(), s.size());
    w.u8(13);
    w.u8(10);
}

// The reader and what the lines read so far looked like.
struct Walk {
    ByteReader r;
    // Once set it stays set for the rest of the read, because readRawLine only ever sets it.
    bool oddLineEnd = false;
    // Filled by readScript when a marker or track count is too large. Reading still goes on after
    // that.
    std::string countPastData;
    std::string line() { return readRawLine(r, oddLineEnd); }
};

// Fields are read in the order writeRawScript writes them. The reader is checked before the keys
// are sized, so a key count read from bad bytes never allocates more keys than the remaining bytes
// could hold. The largest count is 255 keys, which is 4080 bytes.
bool readParam(Walk& w, RawParam& p) {
    ByteReader& r = w.r;
    p.name = w.line();
    p.mode = r.u8();
    p.constant = r.f64();
    p.frequency = r.f64();
    p.amplitude = r.f64();
    p.offset = r.f64();
    p.phaseDegrees = r.f64();
    size_t keyCount = r.u8();
    // Example: 3 keys need 48 bytes; with only 40 left the reader halts as run out and nothing is
    // allocated.
    if (!r.ok() || r.left() < keyCount * KeyBytes) {
        r.halt(ReadStop::RanOut);
        return false;
    }
    p.keys.resize(keyCount);
    for (RawKey& k : p.keys) {
        k.t = r.f64();
        k.v = r.f64();
    }
    p.minimum = r.f64();
    p.maximum = r.f64();
    p.text = w.line();
    // This catches a failure in the minimum, the maximum or the text line read after the keys.
    return r.ok();
}

// A false return leaves the track partly filled; readScript then drops it, so only whole tracks
// reach the script. Effect and parameter counts are single bytes, so each vector is sized to at
// most 255 entries before its items are read.
bool readTrack(Walk& w, RawTrack& t) {
    ByteReader& r = w.r;
    t.label = w.line();
    t.id = r.i32();
    t.start = r.f64();
    t.offset = r.f64();
    t.length = r.f64();
    t.layer = r.u8();
    t.extra[0] = r.u8();
    t.extra[1] = r.u8();
    t.speed = r.f64();
    t.enabled = r.u8();
    size_t effectCount = r.u8();
    if (!r.ok()) return false;
    t.effects.resize(effectCount);
    for (RawEffect& e : t.effects) {
        e.type = w.line();
        e.command = w.line();
        size_t paramCount = r.u8();
        if (!r.ok()) return false;
        e.params.resize(paramCount);
        for (RawParam& p : e.params)
            if (!readParam(w, p)) return false;
    }
    return true;
}

bool readScript(Walk& w, RawScript& s, bool& headerRead) {
    ByteReader& r = w.r;
    s.note1 = w.line();
    s.note2 = w.line();
    s.start = r.f64();
    s.note3 = w.line();
    s.extra1 = r.f64();
    s.end = r.f64();
    s.extra2 = r.f64();
    s.title = w.line();
    // True only when every header item through the title was whole. A title line without its
    // carriage return halts the reader, so this is then false.
    headerRead = r.ok();
    int32_t markerCount = r.i32();
    if (!r.ok()) return false;
    // Example: 300000000 markers would take 2400000000 bytes, which is above 2^31 (2147483648), so
    // the count is recorded as "300000000 markers". A zero or negative count means there are no
    // markers.
    if (markerCount > 0 && uint64_t(markerCount) * MarkerBytes > LargestScriptBytes)
        w.countPastData = std::to_string(markerCount) + " markers";
    if (markerCount > 0) {
        // The reservation is capped by what the remaining data could hold: with 100 bytes left, at
        // most 12 markers are reserved, whatever the count says.
        s.markers.reserve(std::min(size_t(markerCount), r.left() / MarkerBytes));
        for (int32_t i = 0; i < markerCount; ++i) {
            double m = r.f64();
            if (!r.ok()) return false;
            s.markers.push_back(m);
        }
    }
    s.extra3 = r.i32();
    int32_t trackCount = r.i32();
    if (!r.ok()) return false;
    // At 43 bytes per track, this fires for counts of 49941481 tracks or more.
    if (trackCount > 0 && uint64_t(trackCount) * MinTrackBytes > LargestScriptBytes)
        w.countPastData = std::to_string(trackCount) + " tracks";
    if (trackCount > 0) {
        s.tracks.reserve(std::min(size_t(trackCount), r.left() / MinTrackBytes));
        for (int32_t i = 0; i < trackCount; ++i) {
            RawTrack t;
            if (!readTrack(w, t)) return false;
            s.tracks.push_back(std::move(t));
        }
    }
    return true;
}

}  // namespace

// Every item is written in the order readScript reads it, so reading the result gives back the
// same fields. Marker and track counts are written as i32; effect, parameter and key counts are
// written as single bytes.
std::vector<uint8_t> writeRawScript(const RawScript& s) {
    std::vector<uint8_t> out;
    ByteWriter w{out};
    putLine(w, s.note1);
    putLine(w, s.note2);
    w.f64(s.start);
    putLine(w, s.note3);
    w.f64(s.extra1);
    w.f64(s.end);
    w.f64(s.extra2);
    putLine(w, s.title);
    w.i32(int32_t(s.markers.size()));
    for (double m : s.markers) w.f64(m);
    w.i32(s.extra3);
    w.i32(int32_t(s.tracks.size()));
    for (const RawTrack& t : s.tracks) {
        putLine(w, t.label);
        w.i32(t.id);
        w.f64(t.start);
        w.f64(t.offset);
        w.f64(t.length);
        w.u8(t.layer);
        w.u8(t.extra[0]);
        w.u8(t.extra[1]);
        w.f64(t.speed);
        w.u8(t.enabled);
        w.u8(uint8_t(t.effects.size()));
        for (const RawEffect& e : t.effects) {
            putLine(w, e.type);
            putLine(w, e.command);
            w.u8(uint8_t(e.params.size()));
            for (const RawParam& p : e.params) {
                putLine(w, p.name);
                w.u8(p.mode);
                w.f64(p.constant);
                w.f64(p.frequency);
                w.f64(p.amplitude);
                w.f64(p.offset);
                w.f64(p.phaseDegrees);
                w.u8(uint8_t(p.keys.size()));
                for (const RawKey& k : p.keys) {
                    w.f64(k.t);
                    w.f64(k.v);
                }
                w.f64(p.minimum);
                w.f64(p.maximum);
                putLine(w, p.text);
            }
        }
    }
    return out;
}

// The byte after the carriage return is consumed whatever it is. For example, the bytes A, B, CR,
// X yield "AB", drop X and set oddLineEnd. A carriage return as the last byte ends the line
// normally but also sets oddLineEnd.
std::string readRawLine(ByteReader& r, bool& oddLineEnd) {
    std::string s;
    const size_t start = r.pos;
    while (r.pos < r.size) {
        uint8_t c = r.data[r.pos++];
        if (c == 13) {
            if (r.pos < r.size) {
                if (r.data[r.pos] != 10) oddLineEnd = true;
                ++r.pos;
            } else {
                oddLineEnd = true;
            }
            return s;
        }
        s.push_back(char(c));
    }
    // Every line ends with a carriage return; without one the data stopped inside
    // the line (or before it).
    r.pos = start;
    r.halt(ReadStop::RanOut);
    return s;
}

RawReadResult readRawScript(const uint8_t* data, size_t size, RawScript& s) {
    Walk w;
    // Null data is read as zero bytes, so the first line read halts the reader at once.
    w.r = ByteReader{data, data ? size : 0};
    // The output is reset first so nothing from an earlier script is left behind by a read that
    // stops early.
    s = RawScript{};
    RawReadResult result;
    result.complete = readScript(w, s, result.headerRead);
    result.bytesUsed = w.r.pos;
    result.oddLineEnd = w.oddLineEnd;
    result.countPastData = w.countPastData;
    return result;
}

namespace {

// Only a count of exactly 1 takes the singular: 0 gives "0 bytes".
std::string counted(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// The checks run in a fixed order: empty data, header, oversized count, cut short, trailing bytes.
// The oversized count is tested before the cut-short case, so such bytes are reported as no script
// rather than as a script cut short.
std::string wholeScriptProblem(const uint8_t* data, size_t size) {
    const std::string bytes = counted(size, "byte", "bytes");
    if (size == 0) return "it is empty: no bytes, so no timeline script";
    RawScript s;
    const RawReadResult r = readRawScript(data, size, s);
    if (!r.headerRead)
        return "it is not a timeline script: its " + bytes +
               " do not begin with a script's header (note lines ending in CR LF, the start and end times, the title)";
    if (!r.countPastData.empty())
        return "it is not a timeline script: its header counts " + r.countPastData +
               ", which would take more than 2 GiB; it holds " + bytes;
    if (!r.complete)
        return "script cut short: its " + bytes + " end inside an item, after " +
               counted(s.markers.size(), "whole marker", "whole markers") + " and " +
               counted(s.tracks.size(), "whole track", "whole tracks");
    // Example: 500 bytes whose script ends after 480 give "20 bytes follow the script's end".
    if (r.bytesUsed != size)
        return "it is not a timeline script: " + counted(size - r.bytesUsed, "byte follows", "bytes follow") +
               " the script's end";
    return {};
}
