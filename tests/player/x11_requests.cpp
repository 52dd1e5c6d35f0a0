// The close request of a window manager, sent to a player's window.
#include "x11_requests.h"

#include <X11/Xlib.h>

#include <cstdlib>

bool sendCloseRequest(const std::string& windowId) {
    if (windowId.empty()) return false;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = Window(std::strtoul(windowId.c_str(), nullptr, 10));
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(dpy, ev.xclient.window, False, NoEventMask, &ev) != 0;
    XSync(dpy, False);
    XCloseDisplay(dpy);
    return sent;
}
