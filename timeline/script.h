// The timeline script: tracks on layers, their effects and animated parameters,
// loaded from the binary script file or from a memory block, and the value of
// one parameter at a track-local time. Walking the model each frame and the
// meaning of effects are the interpreter's job; the spectrum comes from the app.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "render/keytrack.h"
#include "resources/bytes.h"

// How a parameter produces its value. The file stores one byte, so other values
// occur; they produce 0 before clamping.
enum class ParamMode : int32_t { Constant = 0, LinearCurve = 1, SplineCurve = 2, Sine = 3, Spectrum = 100 };

constexpr int32_t ScriptTextMax = 255;    // characters kept of a line of the script
constexpr int32_t SpectrumBandTotal = 512;  // bands read by spectrum parameters

// One named value of an effect. Text parameters use `text` and ignore the rest.
struct Param {
    std::string name;  // upper case
    ParamMode mode = ParamMode::Constant;
    float constant = 0.0f;
    float frequency = 0.0f;  // sine: periods over the track; spectrum: centre band 0..1
    float amplitude = 0.0f;
    float offset = 0.0f;
    float phase = 0.0f;  // radians; spectrum: band width as a fraction of the spectrum
    KeyTrack curve;      // curve modes; only x of the values is used
    float minimum = 0.0f;
    float maximum = 0.0f;
    std::string text;  // upper case, at most 255 characters
};

struct Effect {
    std::string type;     // "SPRITE", "MOVELIST", "GL", "SCENE3D"; anything else is inert
    std::string command;  // "RENDER", "STATE", ...
    std::vector<Param> params;  // file order
};

// The layers a frame's main pass walks, in order; a track above them is drawn only by
// a GRAB whose nested pass walks a range that holds its layer.
constexpr int32_t FirstMainLayer = 0;
constexpr int32_t LastMainLayer = 63;

struct Track {
    int32_t startFrame = 0;
    int32_t length = 0;      // frames; active on startFrame .. startFrame + length
    int32_t timeOffset = 0;  // frames added to the local time
    int32_t layer = 0;       // 0..255 as stored; the main pass walks the main layers
    float speed = 1.0f;      // local time runs at this multiple of timeline time
    bool enabled = false;
    std::vector<Effect> effects;  // execution order
};

// Written by the loaders only (and a GRAB's TIMEPOS constant by the interpreter);
// read by the frame loop and the interpreter.
struct TimelineScript {
    int32_t startFrame = 0;
    int32_t endFrame = 0;
    std::string title;             // upper case, at most 255 characters
    std::vector<int16_t> markers;  // frames; kept but not used by the player
    std::vector<Track> tracks;     // file order = drawing order within a layer
};

// The one script of the player (empty until loading stage 4).
extern TimelineScript MainScript;

// One line of the script as the player holds it: bytes up to a carriage return,
// upper-cased, first 255 characters kept; the byte after the carriage return is
// skipped. A line that reaches the end of the data without its carriage return (or
// starts there) stops the reader.
std::string readScriptLine(ByteReader& source);

// How a load went. A script cut short keeps the header items and the markers and
// tracks that were read completely.
struct ScriptLoadResult {
    bool complete = false;  // every counted item was present
    size_t bytesUsed = 0;   // where reading stopped
};

// Parses a whole script from memory into a fresh model that replaces `timeline`.
ScriptLoadResult parseTimeline(TimelineScript& timeline, const uint8_t* data, size_t size);

// Loading stage 4: reads the named file through the file layer (a missing file
// reads as empty) and replaces `timeline` with its contents.
ScriptLoadResult loadTimeline(TimelineScript& timeline, const char* fileName);

// The same from a file the caller has loaded (resources/files.h): parses from its
// read position to its end and leaves the position after what was read. The
// caller closes the file.
struct MemFile;
ScriptLoadResult readTimelineFile(TimelineScript& timeline, MemFile& file);

// Replaces the model with the script in a memory block pushed by the live link,
// reading at most `length` bytes. The old model's arrays are released in both
// cases; discardOld is kept for the link's call and changes nothing else.
ScriptLoadResult reloadTimeline(TimelineScript& timeline, const uint8_t* data, int32_t length, bool discardOld);

// Seconds to frames at FrameRate per second, nearest with halves to even, saturated to int32.
int32_t secondsToFrames(double seconds);

// Value of `param` at local frame localTime on a track of trackLength frames,
// clamped to [minimum, maximum]. `bands` holds the 512 spectrum bands (the app
// passes SpectrumBands); null reads as silence. A mode without a definition and
// a result that is not a number give 0 before clamping.
float paramValue(const Param& param, int32_t localTime, int32_t trackLength, const float* bands);
