// Viewport bookkeeping of one main pass: VIEWPORT and GRAB change the viewport,
// the interpreter puts it back when the pass ends.
#pragma once
#include <GL/gl.h>

struct ViewportStateRecord {
    bool changed = false;      // a VIEWPORT or GRAB changed the viewport in this main pass
    GLint saved[4] = {0, 0, 0, 0};
};

// Written by the GL commands; reset at the start of every main pass.
extern ViewportStateRecord ViewportState;

void saveViewport();
void restoreSavedViewport();
