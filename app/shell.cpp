// Definitions of the shell's process-wide state.
#include "app/shell.h"

#include <algorithm>

bool DebugMode = false;
bool OverlayOn = false;
int32_t MusicLengthMs = 0;
int32_t MusicChannel = 0;
const float* SpectrumSource = nullptr;
float SpectrumBands[SpectrumBandsCount] = {};

int32_t CurrentFrame = 0;
int32_t PreviousFrame = 0;
int32_t FramesSinceLoopStart = 0;
int32_t FpsWindowStartMs = 0;
int32_t FpsWindowCount = 0;
// The same text averageFpsText gives before any time has passed; it is kept until the first fps
// window closes.
std::string FpsText = "thinking!";
bool Loading = true;
int32_t LoadStage = 0;

DisplayDefaults Projection;

bool StartTimeGiven = false;
std::string StartTimeText;

// Must give the same values as the definitions above, and also resets LauncherSettings and
// Projection, which are defined elsewhere.
void resetShellState() {
    DebugMode = false;
    OverlayOn = false;
    MusicLengthMs = 0;
    MusicChannel = 0;
    SpectrumSource = nullptr;
    std::fill(std::begin(SpectrumBands), std::end(SpectrumBands), 0.0f);
    CurrentFrame = PreviousFrame = 0;
    FramesSinceLoopStart = 0;
    FpsWindowStartMs = FpsWindowCount = 0;
    FpsText = "thinking!";
    Loading = true;
    LoadStage = 0;
    LauncherSettings = LauncherSettingsRecord{};
    Projection = DisplayDefaults{};
    StartTimeGiven = false;
    StartTimeText.clear();
}
