// Display creation: a toolkit window or full-screen game mode, then capability
// detection and the screen saver.
#pragma once
#include <cstdint>
#include <string>

// "800x600:32" for the game mode; "800x600 / 32" for the launcher's list.
std::string gameModeText(int32_t width, int32_t height, int32_t bits);
std::string displayModeText(int32_t width, int32_t height, int32_t bits);

// The largest window side the X protocol can describe.
constexpr int32_t XLargestSide = 32767;

// What bounds a window: the screen it must fit on (0: no bound, as on our own private
// server, which is made to fit) and the largest viewport the GL driver draws.
struct WindowLimits {
    int32_t screenWidth = 0, screenHeight = 0;
    int32_t viewportWidth = XLargestSide, viewportHeight = XLargestSide;
};

// Why a width x height window cannot be used within the limits ("" when it can):
// sizes beyond them crash drivers instead of failing.
std::string windowSizeProblem(int32_t width, int32_t height, const WindowLimits& limits);

// Creates the display. Full screen switches the display mode when it can; when no
// mode was chosen or the switch fails, it plays in a borderless window the size of
// the desktop (drawing at the chosen size and scaling up when that is smaller) and
// says so in one line. A window too large for the driver ends the program.
// The extra flags are added to RGBA, double buffer and depth (the stencil flag).
void createDisplay(int32_t width, int32_t height, int32_t bits, bool fullScreen, unsigned extraFlags);
