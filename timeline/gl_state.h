// Viewport bookkeeping shared by VIEWPORT, GRAB and the end of the main pass.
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
