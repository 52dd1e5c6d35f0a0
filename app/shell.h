// State private to the application shell: run mode, music, frame clock, spectrum,
// loading progress and display defaults. Only app/ reads and writes these; the
// floors below get frames, the window size and the spectrum as arguments, and read
// the shared graphics records of core/graphics.h.
#pragma once
#include <cstdint>
#include <string>

#include "core/clock.h"
#include "core/graphics.h"

extern bool DebugMode;              // live link active and confirmed
extern bool OverlayOn;              // statistics overlay shown (d key)
extern int32_t MusicLengthMs;
extern int32_t MusicChannel;
extern const float* SpectrumSource; // latest spectrum of the sound module (512 values)
extern float SpectrumBands[SpectrumBandsCount];

extern int32_t CurrentFrame;
extern int32_t PreviousFrame;
extern int32_t FramesSinceLoopStart;
extern int32_t FpsWindowStartMs;
extern int32_t FpsWindowCount;
extern std::string FpsText;          // current frame-rate text of the overlay
extern bool Loading;                 // one loading stage per display callback while true
extern int32_t LoadStage;

extern DisplayDefaults Projection;  // named apart from Xlib's Display type

// The start-time argument (the one non-option word of the command line), when given
// exactly once.
extern bool StartTimeGiven;
extern std::string StartTimeText;

// Resets all of the above to their start-up values (start-up and tests).
void resetShellState();
