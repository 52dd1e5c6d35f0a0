// Text over the picture (stroke or bitmap font) and the statistics overlay.
#pragma once
#include <cstdint>
#include <string>

// Draws text with its baseline origin at (x, y) in screen fractions (0,0 bottom left).
// stroke: the roman stroke font scaled by (scaleX, scaleY); otherwise the 18-point
// Helvetica bitmap font. Leaves lighting, texturing, colour and matrices as found.
void DrawScreenText(const std::string& text, float x, float y, float scaleX, float scaleY, float red, float green,
                    float blue, bool stroke);

// Frame-rate texts: "thinking!" or the rate with two decimals.
std::string averageFpsText(int32_t framesSinceLoopStart, int32_t positionMs, int32_t loopStartMs);

// Updates the fps window for one shown frame at position p (ms): counts the frame and
// closes the window after more than a second. Returns the fps text to show.
const std::string& updateFpsWindow(int32_t positionMs);

// The eight overlay lines for position p, in drawing order (resets the draw counters).
struct OverlayLine {
    float y;
    std::string text;
};
void overlayLines(int32_t positionMs, OverlayLine (&lines)[8]);

// Draws the overlay over the current picture.
void drawOverlay(int32_t positionMs);
