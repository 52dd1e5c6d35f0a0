// X11 requests the player tests send to a player's window, kept apart from the test
// files because Xlib's macros collide with other headers.
#pragma once
#include <string>

// Sends the window (its id as xdotool prints it) the close request a window manager
// sends: WM_PROTOCOLS with WM_DELETE_WINDOW. False when the display or window is not there.
bool sendCloseRequest(const std::string& windowId);
