// X11 requests the player tests send to a player's window and questions they ask of it, kept apart from the test
// files because Xlib's macros collide with other headers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Sends the window (its id as xdotool prints it) the close request a window manager
// sends: WM_PROTOCOLS with WM_DELETE_WINDOW. False when the display or window is not there.
bool sendCloseRequest(const std::string& windowId);

// What the server says about a player's window: its size and place on the screen, the
// screen's size, and the names in its _NET_WM_STATE property. Zero sizes when the
// display or window is not there.
struct WindowFacts {
    int x = 0, y = 0, width = 0, height = 0;
    int screenWidth = 0, screenHeight = 0;
    std::vector<std::string> states;
};
WindowFacts windowFacts(const std::string& windowId);

// The RGB colour of one screen pixel (x, y from the top left); {} without a display.
std::vector<uint8_t> screenPixel(int x, int y);
