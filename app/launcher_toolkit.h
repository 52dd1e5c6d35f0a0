// The launcher's direct calls into FLTK's drawing layer and X11: display check,
// font choice and window-manager hints. Kept apart from the shell's headers
// because Xlib's Display type collides with the shell's Display defaults.
#pragma once

class Fl_Window;

constexpr int LauncherFontHeight = 15;  // pixels from the top of a line to the top of the next

// Opens FLTK's connection to the X display; false when there is none.
bool launcherOpenDisplay();

// Tahoma when the font is installed, else the closest face we know of (DejaVu
// Sans Condensed, a narrow relative), else the toolkit's sans-serif face.
// Needs a display; returns the FLTK font index.
int launcherFont();

// The largest FLTK size of `font` whose lines are at most LauncherFontHeight
// pixels high (the height of the original font counts the whole line).
int launcherFontSize(int font);

// Asks the window manager for a title and a border but no caption buttons;
// closing stays possible from the keyboard. The window must be shown.
void launcherRemoveCaptionButtons(Fl_Window* window);
