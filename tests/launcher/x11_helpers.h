// X11 helpers of the launcher tests, kept apart from the shell's headers because
// Xlib's Display type collides with the shell's Display defaults.
#pragma once
#include <cstdint>
#include <vector>

class Fl_Window;

// Lets the server and FLTK settle: pending requests done, exposures drawn.
void settleDisplay();

// Sends the window a close request, as a window manager does.
void sendCloseRequest(Fl_Window* window);

enum class TestKey { Escape, Return };
void sendKey(Fl_Window* window, TestKey key);

// Where the window's client area is on the screen.
void windowRootPosition(Fl_Window* window, int& x, int& y);

// The decorations field of the window's Motif hints, -1 when there are none.
long motifDecorations(Fl_Window* window);

// The window as it draws itself (RGB, rows top to bottom).
std::vector<uint8_t> grabWindow(Fl_Window* window, int& width, int& height);

// Line height and text width in pixels of an FLTK font at a size.
int fontLineHeight(int font, int size);
int fontTextWidth(int font, int size, const char* text);
