// The X11 screen saver, switched off while the production plays.
#pragma once

// Switches the screen saver off if it is active; returns true when it was active
// (the caller then registers screenSaverRestore as an exit procedure).
bool screenSaverDisable();

// Puts back the settings saved by screenSaverDisable.
void screenSaverRestore();
