// The binary script exactly as stored (seconds, degrees, raw line bytes, the
// items the player ignores), written and read byte for byte. This is the one
// reader of the layout: the tools use the raw model as it is, and the player's
// model (script.h) is made from it by script_parse.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "resources/bytes.h"

struct RawKey {
    double t = 0.0;  // fraction of the track
    double v = 0.0;
};

struct RawParam {
    std::string name;
    uint8_t mode = 0;
    double constant = 0.0;
    double frequency = 0.0;
    double amplitude = 0.0;
    double offset = 0.0;
    double phaseDegrees = 0.0;
    std::vector<RawKey> keys;  // at most 255
    double minimum = 0.0;
    double maximum = 0.0;
    std::string text;
};

struct RawEffect {
    std::string type;
    std::string command;
    std::vector<RawParam> params;  // at most 255
};

struct RawTrack {
    std::string label;  // ignored by the player
    int32_t id = 0;     // ignored by the player
    double start = 0.0;
    double offset = 0.0;
    double length = 0.0;
    uint8_t layer = 0;
    uint8_t extra[2] = {0, 0};  // ignored by the player
    double speed = 1.0;
    uint8_t enabled = 1;
    std::vector<RawEffect> effects;  // at most 255
};

struct RawScript {
    std::string note1, note2, note3;  // ignored header lines
    double start = 0.0;
    double extra1 = 0.0;  // ignored header numbers
    double end = 0.0;
    double extra2 = 0.0;
    std::string title;
    std::vector<double> markers;
    int32_t extra3 = 0;  // ignored header integer
    std::vector<RawTrack> tracks;
};

// Lines are written with CR LF; a line must not contain a carriage return (the
// caller checks). Counts above 255 must be checked by the caller too.
std::vector<uint8_t> writeRawScript(const RawScript& s);

struct RawReadResult {
    bool complete = false;
    size_t bytesUsed = 0;     // where reading stopped (the end of the data when cut short)
    bool headerRead = false;  // the header items up to the title were whole
    bool oddLineEnd = false;  // a carriage return was followed by something other than a line feed
    // A marker or track count too large for any script (its items would take more
    // than 2 GiB), in words ("400000000 markers"): bytes that are no script rather
    // than a script cut short.
    std::string countPastData;
};

// Reads the stored layout without upper-casing or shortening lines; a script cut
// short keeps the header as far as it was read (a line cut inside keeps its start)
// and the markers and tracks that were complete.
RawReadResult readRawScript(const uint8_t* data, size_t size, RawScript& s);

// What keeps `size` bytes offered as one whole script (a push over the live link)
// from being one, in words for whoever offered them: empty data, bytes that are no
// timeline script, a script cut short, bytes after its end. Empty when they are one.
std::string wholeScriptProblem(const uint8_t* data, size_t size);

// One line as stored: the bytes up to a carriage return; the byte after it is
// skipped (oddLineEnd is set when it is not a line feed, or missing). A line that
// reaches the end of the data without its carriage return (or starts there) stops
// the reader.
std::string readRawLine(ByteReader& r, bool& oddLineEnd);
