// Display modes the X server offers (XRandR), and the mode the desktop uses now.
// Choosing a mode and switching to it are the launcher's and the toolkit's jobs.
#pragma once
#include <cstdint>
#include <vector>

struct DisplayMode {
    int32_t width = 0, height = 0;  // pixels
    int32_t bits = 0;               // bits per pixel of the screen's pixel format
};

inline bool operator==(const DisplayMode& a, const DisplayMode& b) {
    return a.width == b.width && a.height == b.height && a.bits == b.bits;
}

// Every mode of every connected output, in the order the server reports them,
// duplicates kept (one per refresh rate or output). Empty without a display.
std::vector<DisplayMode> listDisplayModes();

// The desktop's current mode: the size of the primary output (else the screen)
// and the screen's bits per pixel. All zero without a display.
DisplayMode currentDisplayMode();

// Keeps a connection to the X server open while it lives. A server with no other
// client resets itself when its last client leaves (tens of milliseconds on a
// virtual framebuffer); holding one across the screen query and the window's
// creation keeps that reset out of start-up. Does nothing without a display.
class DisplayConnectionHold {
public:
    DisplayConnectionHold();
    ~DisplayConnectionHold();
    DisplayConnectionHold(const DisplayConnectionHold&) = delete;
    DisplayConnectionHold& operator=(const DisplayConnectionHold&) = delete;

private:
    void* connection_ = nullptr;
};
