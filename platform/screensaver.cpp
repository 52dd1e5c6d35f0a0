// Screen-saver timeout saved, cleared and restored through Xlib.
#include "platform/screensaver.h"

#include <X11/Xlib.h>

namespace {
// Settings read from the X server before the timeout is cleared; valid means screenSaverRestore
// has something to put back.
struct Saved {
    bool valid = false;
    int timeout = 0, interval = 0, preferBlanking = 0, allowExposures = 0;
};
Saved g_saved;
}  // namespace

bool screenSaverDisable() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    Saved s;
    XGetScreenSaver(dpy, &s.timeout, &s.interval, &s.preferBlanking, &s.allowExposures);
    // A zero timeout means the saver is already off, so nothing is saved and a later restore does
    // nothing.
    bool active = s.timeout != 0;
    if (active) {
        s.valid = true;
        g_saved = s;
        // Only the timeout becomes zero; the other three settings are written back as read.
        XSetScreenSaver(dpy, 0, s.interval, s.preferBlanking, s.allowExposures);
        XFlush(dpy);
    }
    XCloseDisplay(dpy);
    return active;
}

void screenSaverRestore() {
    if (!g_saved.valid) return;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return;
    XSetScreenSaver(dpy, g_saved.timeout, g_saved.interval, g_saved.preferBlanking, g_saved.allowExposures);
    XFlush(dpy);
    XCloseDisplay(dpy);
    // Cleared so a repeated restore call is a no-op.
    g_saved.valid = false;
}
