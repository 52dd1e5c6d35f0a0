// Process-wide state of the application shell: run mode, music, frame clock,
// spectrum, launcher settings and display defaults. The shell writes these; other
// modules only read them (the timeline reads SpectrumBands and CurrentFrame, the
// texture code reads LauncherSettings).
#pragma once
#include <cstdint>
#include <string>

constexpr int32_t FrameRate = 60;          // timeline frames per second
constexpr int32_t SpectrumBandsCount = 512;
constexpr float SpectrumDecay = 0.666f;
constexpr int32_t LiveLinkUnitMs = 40;     // live-link positions are in 40 ms units

struct LauncherSettingsRecord {
    int32_t width = 0, height = 0, bits = 0;  // display mode
    bool fullScreen = false;
    bool textureCompression = false;
    bool trilinear = false;
    int32_t textureDepth = 0;                 // 0 Default, 1 16 bit, 2 32 bit
    int32_t soundOutput = 0;                  // 0 Default, 1 No Sound, 2 desktop server, 3 hardware device
    bool windowed = false;                    // true when the display is a window
};

// Display defaults read by the reshape callback.
struct DisplayDefaults {
    float fieldOfView = 45.0f;      // degrees, vertical
    float aspectMultiplier = 1.0f;
    bool fixedAspect = true;        // projection aspect 1.3333 x multiplier, not the window's
    float farDistance = 50.0f;
};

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

extern LauncherSettingsRecord LauncherSettings;
extern DisplayDefaults Projection;  // named apart from Xlib's Display type

// The start-time argument (the one non-option word of the command line), when given
// exactly once.
extern bool StartTimeGiven;
extern std::string StartTimeText;

// Resets all of the above to their start-up values (start-up and tests).
void resetShellState();
