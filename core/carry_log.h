// What the frames leave for later frames through the picture: the copies of the
// screen into textures, the textures drawn with, the clears, the depth reads behind
// the flares' fading. A stretch rendered on its own advances everything else (all
// state on the CPU) by running the earlier frames without rasterising them; only the
// frames whose pictures something later still uses must be drawn for real, and this
// log is how they are found. Recording costs one test of a flag while it is off.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A thing a frame may read that an earlier frame made. Textures are named by their GL
// texture name; Screen is the colour, depth and stencil buffers together; a flare
// state is one scene's fading intensities, named by the scene's number.
enum class CarryKind : uint8_t { Texture, Screen, FlareState };

struct CarryThing {
    CarryKind kind = CarryKind::Screen;
    uint32_t id = 0;
    auto operator<=>(const CarryThing&) const = default;
};

// In the order the frame did them. A whole write makes the thing anew; a partial one
// keeps some of what was there, so it reads it too.
enum class CarryOp : uint8_t { Read, WriteWhole, WritePartial };

struct CarryEvent {
    CarryOp op = CarryOp::Read;
    CarryThing thing;
    auto operator<=>(const CarryEvent&) const = default;
};

struct CarryLog {
    int32_t firstFrame = 0;                    // frame of frames[0]
    std::vector<std::vector<CarryEvent>> frames;
    // Biggest copy into each texture so far: a copy that covers less keeps the rest.
    std::map<uint32_t, std::pair<int32_t, int32_t>> copiedSizes;
};

// Recording: off unless a log is given; frames are numbered by the caller.
void carryRecordInto(CarryLog* log);
bool carryRecording();
void carryBeginFrame(int32_t frame);

void carryNoteRead(CarryThing thing);
// A texture drawn with (GL texture name 0 is no texture).
void carryNoteTexture(uint32_t texture);
// The screen copied into a texture, from corner (x, y) at the same place, width x height.
void carryNoteScreenCopy(uint32_t texture, int32_t x, int32_t y, int32_t width, int32_t height);
// A clear: all three buffers cleared make the screen anew.
void carryNoteClear(bool colour, bool depth, bool stencil);
// A scene's flare intensities stepped by `elapsed` frames after a depth read.
void carryNoteFlareStep(uint32_t scene, int32_t elapsed);

// A set of frames as sorted, disjoint ranges [first, last].
struct FrameRange {
    int32_t first = 0, last = 0;
    auto operator<=>(const FrameRange&) const = default;
};

// The frames before `first` that must be drawn for frames first..last to come out as
// in a run from the start: those whose screen, copies or flare steps a later drawn
// frame still uses. The log must cover frames 0..last. With `flareSettle` > 0 a
// scene's flare fading is followed back only that many of its frames before `first`:
// it settles on real reads in them, which the catching up checks (render/flare_watch).
std::vector<FrameRange> framesToDraw(const CarryLog& log, int32_t first, int32_t last, int32_t flareSettle = 0);

// "A-B,C,D-E" and back; empty for none. False for words that are not such a list.
std::string frameRangesText(const std::vector<FrameRange>& ranges);
bool parseFrameRanges(const std::string& text, std::vector<FrameRange>& ranges);
int32_t frameRangesCount(const std::vector<FrameRange>& ranges);

// The log as text lines (one frame a line) for a child process to hand back.
std::string carryLogText(const CarryLog& log);
bool parseCarryLog(const std::string& text, CarryLog& log);
