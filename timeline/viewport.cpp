// The viewport saved by VIEWPORT and GRAB.
#include "timeline/viewport.h"

ViewportStateRecord ViewportState;

void saveViewport() { glGetIntegerv(GL_VIEWPORT, ViewportState.saved); }

void restoreSavedViewport() {
    glViewport(ViewportState.saved[0], ViewportState.saved[1], ViewportState.saved[2], ViewportState.saved[3]);
}
