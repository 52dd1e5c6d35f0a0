// Reads the binary timeline script from a byte span into the model.
#include <algorithm>
#include <cstring>
#include <utility>

#include "core/rounding.h"
#include "timeline/script.h"

namespace {

// Smallest number of bytes a complete record can occupy: lines take at least
// their carriage return and the byte after it. Used only to bound reservations
// by what the data can still hold, so a corrupt count cannot allocate gigabytes.
constexpr size_t MinLineBytes = 2;
constexpr size_t MinTrackBytes = MinLineBytes + 4 + 3 * 8 + 1 + 2 + 8 + 1 + 1;
constexpr size_t MarkerBytes = 8;
constexpr size_t KeyBytes = 16;

size_t remaining(const ScriptReader& r) { return r.size - r.pos; }

// Copies n bytes; when fewer are left it consumes them, zero-fills dst and
// marks the reader cut short.
bool readBytes(ScriptReader& r, void* dst, size_t n) {
    if (remaining(r) < n) {
        std::memset(dst, 0, n);
        r.pos = r.size;
        r.cutShort = true;
        return false;
    }
    std::memcpy(dst, r.data + r.pos, n);
    r.pos += n;
    return true;
}

uint8_t readU8(ScriptReader& r) {
    uint8_t b = 0;
    readBytes(r, &b, 1);
    return b;
}

int32_t readI32(ScriptReader& r) {
    uint8_t b[4];
    readBytes(r, b, 4);
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

double readF64(ScriptReader& r) {
    uint8_t b[8];
    readBytes(r, b, 8);
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | b[i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

size_t boundedReserve(int32_t count, const ScriptReader& r, size_t minBytes) {
    return std::min(size_t(count), remaining(r) / minBytes);
}

// Reads one parameter; false when the data ended inside it.
bool readParam(ScriptReader& r, Param& p, int32_t trackLength) {
    p.name = readScriptLine(r);
    p.mode = ParamMode(readU8(r));
    p.constant = float(readF64(r));
    p.frequency = float(readF64(r));
    p.amplitude = float(readF64(r));
    p.offset = float(readF64(r));
    p.phase = float(readF64(r) * double(Pi32) / 180.0);
    int32_t keyCount = readU8(r);
    if (r.cutShort) return false;
    if (keyCount >= 1) {
        if (remaining(r) < size_t(keyCount) * KeyBytes) {
            r.pos = r.size;
            r.cutShort = true;
            return false;
        }
        trackInit(p.curve, keyCount);
        bool ended = false;
        for (int32_t k = 0; k < keyCount; ++k) {
            double t = readF64(r);
            double v = readF64(r);
            // Keys after the first one at the track's end are read and dropped.
            if (ended) continue;
            int32_t frame = nearest((double(trackLength) + 1.0) * t);
            trackAddKey(p.curve, frame, 0.5f, float(v), 0.0f, 0.0f);
            ended = t > 0.999;
        }
        trackDeriveTangents(p.curve);
    }
    p.minimum = float(readF64(r));
    p.maximum = float(readF64(r));
    p.text = readScriptLine(r);
    return !r.cutShort;
}

bool readEffect(ScriptReader& r, Effect& e, int32_t trackLength) {
    e.type = readScriptLine(r);
    e.command = readScriptLine(r);
    int32_t paramCount = readU8(r);
    if (r.cutShort) return false;
    e.params.resize(size_t(paramCount));
    for (Param& p : e.params)
        if (!readParam(r, p, trackLength)) return false;
    return true;
}

bool readTrack(ScriptReader& r, Track& t) {
    readScriptLine(r);
    readI32(r);
    t.startFrame = secondsToFrames(readF64(r));
    t.timeOffset = secondsToFrames(readF64(r));
    t.length = secondsToFrames(readF64(r));
    t.layer = readU8(r);
    readU8(r);
    readU8(r);
    t.speed = float(readF64(r));
    t.enabled = readU8(r) != 0;
    int32_t effectCount = readU8(r);
    if (r.cutShort) return false;
    t.effects.resize(size_t(effectCount));
    for (Effect& e : t.effects)
        if (!readEffect(r, e, t.length)) return false;
    return true;
}

// Fills s in file order; header fields are kept as soon as they are read,
// markers and tracks only when complete. False when the data ended early.
bool readScript(ScriptReader& r, TimelineScript& s) {
    readScriptLine(r);
    readScriptLine(r);
    double start = readF64(r);
    if (r.cutShort) return false;
    s.startFrame = secondsToFrames(start);
    readScriptLine(r);
    readF64(r);
    double end = readF64(r);
    if (r.cutShort) return false;
    s.endFrame = secondsToFrames(end);
    readF64(r);
    std::string title = readScriptLine(r);
    if (r.cutShort) return false;
    s.title = std::move(title);

    int32_t markerCount = readI32(r);
    if (r.cutShort) return false;
    if (markerCount > 0) {
        s.markers.reserve(boundedReserve(markerCount, r, MarkerBytes));
        for (int32_t i = 0; i < markerCount; ++i) {
            double time = readF64(r);
            if (r.cutShort) return false;
            // Markers are 16-bit frame numbers; larger ones wrap as they always have.
            s.markers.push_back(int16_t(secondsToFrames(time)));
        }
    }

    readI32(r);
    int32_t trackCount = readI32(r);
    if (r.cutShort) return false;
    if (trackCount > 0) {
        s.tracks.reserve(boundedReserve(trackCount, r, MinTrackBytes));
        for (int32_t i = 0; i < trackCount; ++i) {
            Track t;
            if (!readTrack(r, t)) return false;
            s.tracks.push_back(std::move(t));
        }
    }
    return true;
}

}  // namespace

std::string readScriptLine(ScriptReader& source) {
    std::string line;
    if (source.pos >= source.size) {
        source.pos = source.size;
        source.cutShort = true;
        return line;
    }
    while (source.pos < source.size) {
        uint8_t c = source.data[source.pos++];
        if (c == 13) {
            // The line feed after the carriage return is skipped unexamined.
            if (source.pos < source.size) ++source.pos;
            return line;
        }
        if (line.size() < size_t(ScriptTextMax)) {
            if (c >= 'a' && c <= 'z') c = uint8_t(c - 'a' + 'A');
            line.push_back(char(c));
        }
    }
    // Every line of a script ends with a carriage return; without one the data
    // stopped inside the line.
    source.cutShort = true;
    return line;
}

int32_t secondsToFrames(double seconds) { return nearest(seconds * 60.0); }

ScriptLoadResult parseTimeline(TimelineScript& timeline, const uint8_t* data, size_t size) {
    ScriptReader r;
    r.data = data;
    r.size = data ? size : 0;
    TimelineScript fresh;
    bool complete = readScript(r, fresh);
    timeline = std::move(fresh);
    return {complete, r.pos};
}
