// The frame interpreter: walks the layers of the timeline at a frame, runs the
// effects of the active tracks, and owns the GL-state commands. Sprite, picture
// and scene commands are run by their own modules through the command table.
#pragma once
#include <cstdint>
#include <string>

#include "timeline/script.h"

// Parameters of the effect being executed, evaluated at the track's local time.
// Missing parameters read as 0 and as empty text.
struct EffectCall {
    TimelineScript* timeline = nullptr;
    Track* track = nullptr;
    Effect* effect = nullptr;
    int32_t currentFrame = 0;
    int32_t previousFrame = 0;
    int32_t localTime = 0;
    int32_t previousLocalTime = 0;
    bool mainPass = true;

    Param* find(const char* name) const;
    float number(const char* name) const;        // paramValue at localTime
    int32_t integer(const char* name) const;     // number rounded to nearest, halves to even
    bool flag(const char* name) const;           // number != 0
    std::string text(const char* name) const;
};

using CommandHandler = void (*)(EffectCall& call);

// Runs the timeline for currentFrame (see the interpreter's walk).
void runTimeline(TimelineScript& timeline, int32_t currentFrame, int32_t previousFrame, bool mainPass,
                 int32_t firstLayer, int32_t lastLayer);

// Track-local time: nearest((frame - start) x speed) + offset, 0 when negative.
int32_t trackLocalTime(const Track& track, int32_t frame);

// The stipple pattern (32 x 32 bits), initially the fly.
extern uint8_t StipplePattern[128];
void resetStipplePattern();

// Commands of the "GL" type.
void glFullScreenPoly(EffectCall& call);
void glClearColorCommand(EffectCall& call);
void glStateCommand(EffectCall& call);
void glViewportCommand(EffectCall& call);
void glGrabCommand(EffectCall& call);
