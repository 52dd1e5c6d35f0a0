// What a command handler gets: the frame's inputs and the effect's parameters at
// the track's local time. Finding the handler is the command table's job, walking
// the layers the interpreter's.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "timeline/script.h"

struct EffectCall;

// Watches the commands of a pass for the player's measurements (--fill): `before`
// runs just before each handler and `after` just after it, both with the call (its
// effect, track and frame). Either may be null. The observer must not draw or
// change the call.
struct EffectObserver {
    void (*before)(void* context, const EffectCall& call) = nullptr;
    void (*after)(void* context, const EffectCall& call) = nullptr;
    void* context = nullptr;
};

// What the frame function hands down for one picture. Nothing below app/ reads a
// clock, the window or the sound module: a snapshot or an export passes the same.
struct FrameInputs {
    int32_t currentFrame = 0;
    int32_t previousFrame = 0;
    int32_t windowWidth = 0;          // pixels
    int32_t windowHeight = 0;
    const float* spectrum = nullptr;  // SpectrumBandsCount smoothed bands; null reads as silence
    // Null in normal play, in snapshots and exports, and in the nested pass of a GRAB
    // (whose drawing counts towards the GRAB itself).
    const EffectObserver* observer = nullptr;
};

// Parameters of the effect being executed, evaluated at the track's local time.
// Missing parameters read as 0 and as empty text. Handlers read parameters only
// through these accessors, by the names their command-table row lists.
struct EffectCall {
    TimelineScript* timeline = nullptr;
    Track* track = nullptr;
    Effect* effect = nullptr;
    int32_t currentFrame = 0;
    int32_t previousFrame = 0;
    int32_t windowWidth = 0;          // pixels
    int32_t windowHeight = 0;
    const float* spectrum = nullptr;  // as FrameInputs
    int32_t localTime = 0;
    int32_t previousLocalTime = 0;
    bool mainPass = true;
    // When set, every name looked up is appended: the command table's test compares
    // them with the row. Null in the player.
    std::vector<std::string>* namesRead = nullptr;

    Param* find(const char* name) const;  // the first parameter of that name, or null
    float number(const char* name) const;        // paramValue at localTime
    int32_t integer(const char* name) const;     // number rounded to nearest, halves to even
    bool flag(const char* name) const;           // number != 0
    std::string text(const char* name) const;
};

using CommandHandler = void (*)(EffectCall& call);
