// The close request of a window manager, sent to a player's window, and what the
// server knows of the window and the screen.
#include "x11_requests.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

// Each call opens its own connection to the display named by the DISPLAY environment variable and
// closes it before returning, so calls share no state. The result is XSendEvent's status: true
// means the request was sent, not that the window closed.
bool sendCloseRequest(const std::string& windowId) {
    if (windowId.empty()) return false;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    // The id is read as a decimal number; text with no leading digits parses as 0.
    ev.xclient.window = Window(std::strtoul(windowId.c_str(), nullptr, 10));
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With propagation off and an empty event mask, Xlib delivers the event to the client that
    // created the destination window.
    const bool sent = XSendEvent(dpy, ev.xclient.window, False, NoEventMask, &ev) != 0;
    // XSync waits until the server has processed the request, so the event is not lost when the
    // connection closes right after.
    XSync(dpy, False);
    XCloseDisplay(dpy);
    return sent;
}

WindowFacts windowFacts(const std::string& windowId) {
    WindowFacts facts;
    if (windowId.empty()) return facts;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return facts;
    const Window window = Window(std::strtoul(windowId.c_str(), nullptr, 10));
    XWindowAttributes a{};
    // The position and size are filled only when the server returns the window's attributes;
    // otherwise they stay zero, while the screen size below is still filled.
    if (XGetWindowAttributes(dpy, window, &a)) {
        Window child = 0;
        // Translating the window's own origin (0, 0) into root-window coordinates gives its
        // absolute place on the screen; the returned child is not used.
        XTranslateCoordinates(dpy, window, DefaultRootWindow(dpy), 0, 0, &facts.x, &facts.y, &child);
        facts.width = a.width;
        facts.height = a.height;
    }
    facts.screenWidth = DisplayWidth(dpy, DefaultScreen(dpy));
    facts.screenHeight = DisplayHeight(dpy, DefaultScreen(dpy));
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length 64 is counted in 32-bit units, so at most 64 state atoms are read, and the
    // property is left in place.
    if (XGetWindowProperty(dpy, window, XInternAtom(dpy, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            char* name = XGetAtomName(dpy, atoms[i]);
            if (name) {
                facts.states.push_back(name);
                XFree(name);
            }
        }
        XFree(data);
    }
    XCloseDisplay(dpy);
    return facts;
}

std::vector<uint8_t> screenPixel(int x, int y) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return {};
    std::vector<uint8_t> rgb;
    if (XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), x, y, 1, 1, AllPlanes, ZPixmap)) {
        const unsigned long p = XGetPixel(image, 0, 0);
        // Each channel is masked and then shifted down by its mask's trailing zero bits: with
        // masks 0xff0000, 0xff00 and 0xff, the pixel 0x336699 gives red 0x33, green 0x66 and blue
        // 0x99.
        rgb = {uint8_t((p & image->red_mask) >> __builtin_ctzl(image->red_mask)),
               uint8_t((p & image->green_mask) >> __builtin_ctzl(image->green_mask)),
               uint8_t((p & image->blue_mask) >> __builtin_ctzl(image->blue_mask))};
        XDestroyImage(image);
    }
    XCloseDisplay(dpy);
    return rgb;
}
