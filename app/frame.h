// The frame function: one loading stage per call while loading, afterwards the
// music clock, the spectrum, the timeline and the overlay for one picture.
#pragma once
#include <cstdint>
#include <vector>

// Registered as the toolkit's display callback.
void frameFunction();

// Reads the clock until the frame advances (normal mode) or once (debug mode) and
// handles the end of the production. Returns the play position p in ms.
int32_t clockLoop();

// Debug mode: the previous frame to use when the position moved backwards.
int32_t previousFrameAfterSeekBack(int32_t current);

// Steps after the clock of one frame (spectrum, timeline, overlay, counters,
// present) for position p. Snapshot and export call it with frames set by hand.
void drawFrame(int32_t positionMs);

// A picture read back from the back buffer as GL keeps it: rows bottom to top, four
// bytes a pixel in B, G, R, X order (the window's own layout, so the read is a copy).
struct CapturedFrame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgrx;
};

// Presents the back buffer. While a capture is requested the picture is read into
// it instead and nothing is shown: exports and snapshots draw for a file, not for
// the X server.
void presentFrame();
void requestCapture(CapturedFrame* frame);
// The next frame is neither shown nor read back (frames run to catch up).
void requestNoPresent();
