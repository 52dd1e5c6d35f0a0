// Display creation: a toolkit window or full-screen game mode, then capability
// detection and the screen saver.
#pragma once
#include <cstdint>
#include <string>

// "800x600:32" for the game mode; "800x600 / 32" for the launcher's list.
std::string gameModeText(int32_t width, int32_t height, int32_t bits);
std::string displayModeText(int32_t width, int32_t height, int32_t bits);

// Creates the display; ends the program with a message when full screen fails.
// The extra flags are added to RGBA, double buffer and depth (the stencil flag).
void createDisplay(int32_t width, int32_t height, int32_t bits, bool fullScreen, unsigned extraFlags);
