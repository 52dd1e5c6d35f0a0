// Implementation of the launcher tests' X11 helpers.
#include "x11_helpers.h"

#include <FL/Fl.H>
#include <FL/Fl_Image_Surface.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

// Small X11 and FLTK helpers that let the launcher tests drive and inspect windows on the test
// server. Pending work is settled by alternating Fl::check and XSync, and synthetic events are
// built by hand, posted with XSendEvent and flushed at once. Position and Motif decoration hints
// are read straight from the server, and painting is captured into an off-screen image. Every
// helper needs FLTK to have opened fl_display, and those given a window need it to have an X id.
void settleDisplay() {
    for (int i = 0; i < 10; ++i) {
        Fl::check();
        XSync(fl_display, False);
    }
}

void sendCloseRequest(Fl_Window* window) {
    // Value-initialised so unused fields are zero. Format 32 because the data holds atoms as
    // longs.
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = fl_xid(window);
    ev.xclient.message_type = XInternAtom(fl_display, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(fl_display, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask, XSendEvent delivers the event to the client that created the
    // window, which is FLTK here.
    XSendEvent(fl_display, fl_xid(window), False, NoEventMask, &ev);
    XFlush(fl_display);
}

void sendKey(Fl_Window* window, TestKey key) {
    KeySym sym = key == TestKey::Escape ? XK_Escape : XK_Return;
    for (int type : {KeyPress, KeyRelease}) {
        XEvent ev{};
        ev.xkey.type = type;
        ev.xkey.display = fl_display;
        ev.xkey.window = fl_xid(window);
        ev.xkey.root = DefaultRootWindow(fl_display);
        ev.xkey.same_screen = True;
        ev.xkey.keycode = XKeysymToKeycode(fl_display, sym);
        // Press, then release, each propagated with its key mask.
        XSendEvent(fl_display, fl_xid(window), True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &ev);
    }
    XFlush(fl_display);
}

void windowRootPosition(Fl_Window* window, int& x, int& y) {
    Window child;
    // Translating the origin 0,0 gives the window's top-left corner in root coordinates; child is
    // unused.
    XTranslateCoordinates(fl_display, fl_xid(window), DefaultRootWindow(fl_display), 0, 0, &x, &y, &child);
}

long motifDecorations(Fl_Window* window) {
    Atom hintsAtom = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads up to five longs, and only with the hints atom as the type; a missing property yields
    // -1.
    if (XGetWindowProperty(fl_display, fl_xid(window), hintsAtom, 0, 5, False, hintsAtom, &type, &format, &count,
                           &after, &data) != Success ||
        !data)
        return -1;
    // Index 2 holds the decorations; a shorter property gives -1.
    long decorations = count == 5 ? reinterpret_cast<long*>(data)[2] : -1;
    XFree(data);
    return decorations;
}

std::vector<uint8_t> grabWindow(Fl_Window* window, int& width, int& height) {
    // Drawn into an image of its own: tests share one display, and another
    // test's window may lie on top of this one there.
    width = window->w();
    height = window->h();
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    Fl_Image_Surface surface(width, height);
    surface.set_current();
    surface.draw(window);
    Fl_RGB_Image* img = surface.image();
    Fl_Display_Device::display_device()->set_current();
    if (!img) return rgb;
    const int depth = img->d();
    // An ld of 0 means the rows are packed.
    const int line = img->ld() ? img->ld() : img->w() * depth;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(img->data()[0]);
    for (int y = 0; y < height && y < img->h(); ++y)
        for (int x = 0; x < width && x < img->w(); ++x)
            for (int c = 0; c < 3; ++c)
                rgb[(size_t(y) * width + x) * 3 + c] = data[size_t(y) * line + size_t(x) * depth + (depth >= 3 ? c : 0)];
    delete img;
    return rgb;
}

int fontLineHeight(int font, int size) {
    fl_font(Fl_Font(font), size);
    return fl_height();
}

int fontTextWidth(int font, int size, const char* text) {
    fl_font(Fl_Font(font), size);
    // Rounds a fractional width up.
    return int(fl_width(text) + 0.999);
}
