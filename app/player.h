// Start-up of the player in its run modes, and the keyboard.
#pragma once

// The whole program: options, display, sound, graphics defaults, data package,
// callbacks and the main loop (or a snapshot). Returns the exit status.
int runPlayer(int argc, char** argv);

// Escape ends the program; lower-case d toggles the overlay; the rest is ignored.
void keyboardCallback(unsigned char key, int x, int y);

// Graphics defaults set once at start-up after the fixed state.
void setGraphicsDefaults();
