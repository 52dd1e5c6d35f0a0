// Full screen without a mode switch: the production is drawn at its own size in the
// lower-left corner of a window that covers the desktop, and scaled up to fill the
// window (keeping its shape, black bars beside it) just before each picture is shown.
// Creating the window is app/display's job; the reshape and the frame call in here.
#pragma once
#include <cstdint>

// Draws at width x height inside a larger window from now on; 0 x 0 switches it off.
void setScaledDrawing(int32_t width, int32_t height);
bool scaledDrawing();
int32_t scaledDrawingWidth();
int32_t scaledDrawingHeight();

// The window's real size, as the toolkit reported it.
void setScaledWindowSize(int32_t width, int32_t height);

// The largest rectangle of the drawing's shape centred in the window:
// x, y, width, height in window pixels.
struct ScaledPlace {
    int32_t x = 0, y = 0, width = 0, height = 0;
};
ScaledPlace scaledPlace(int32_t drawWidth, int32_t drawHeight, int32_t windowWidth, int32_t windowHeight);

// Copies the drawing out of the back buffer and draws it scaled over the whole window,
// leaving every GL state as it found it. Does nothing when not scaling.
void presentScaledDrawing();

// After the buffers are swapped: puts the unscaled picture back where it was drawn,
// so that effects reading the last picture from the back buffer find it as in a
// window of the drawing's size.
void restoreDrawingAfterSwap();
