// Display-mode enumeration through XRandR, with the core protocol as fall-back.
#include "platform/display_modes.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace {

// Owns one connection for the length of a query.
struct XConnection {
    // Reads DISPLAY; dpy stays null when no server answers, and the destructor then closes
    // nothing.
    Display* dpy = XOpenDisplay(nullptr);
    ~XConnection() {
        if (dpy) XCloseDisplay(dpy);
    }
};

// Bits per pixel of the screen's default depth (24-bit colour is stored in 32
// bits on every server we know, which is what a mode's "bits" means).
int32_t screenBits(Display* dpy) {
    // Falls back to the depth itself when no pixmap format has it; depth 24 stored in 32-bit
    // pixels gives 32.
    int depth = DefaultDepth(dpy, DefaultScreen(dpy));
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(dpy, &count);
    int32_t bits = depth;
    for (int i = 0; formats && i < count; ++i)
        if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
    if (formats) XFree(formats);
    return bits;
}

bool haveRandr12(Display* dpy) {
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(dpy, &event, &error) || !XRRQueryVersion(dpy, &major, &minor)) return false;
    // Version 1.2 brings the screen resources and outputs used below: 1.1 gives false, 2.0 true.
    return major > 1 || (major == 1 && minor >= 2);
}

// Linear search by id; null for an id the resources do not list, and listDisplayModes then skips
// that mode.
const XRRModeInfo* findMode(const XRRScreenResources* res, RRMode id) {
    for (int i = 0; i < res->nmode; ++i)
        if (res->modes[i].id == id) return &res->modes[i];
    return nullptr;
}

}  // namespace

std::vector<DisplayMode> listDisplayModes() {
    std::vector<DisplayMode> modes;
    XConnection x;
    if (!x.dpy) return modes;
    // Every mode gets the screen's bits, whatever its output.
    int32_t bits = screenBits(x.dpy);
    Window root = DefaultRootWindow(x.dpy);
    if (haveRandr12(x.dpy)) {
        if (XRRScreenResources* res = XRRGetScreenResources(x.dpy, root)) {
            for (int o = 0; o < res->noutput; ++o) {
                XRROutputInfo* out = XRRGetOutputInfo(x.dpy, res, res->outputs[o]);
                if (!out) continue;
                // Disconnected outputs add nothing; each output info is freed whether or not it
                // was used.
                if (out->connection == RR_Connected) {
                    for (int m = 0; m < out->nmode; ++m)
                        if (const XRRModeInfo* info = findMode(res, out->modes[m]))
                            modes.push_back({int32_t(info->width), int32_t(info->height), bits});
                }
                XRRFreeOutputInfo(out);
            }
            XRRFreeScreenResources(res);
        }
    }
    // Reached without RandR 1.2, or when no connected output listed a mode.
    if (modes.empty()) {
        // Servers with RandR 1.0 only list screen sizes.
        int count = 0;
        XRRScreenSize* sizes = XRRSizes(x.dpy, DefaultScreen(x.dpy), &count);
        for (int i = 0; sizes && i < count; ++i) modes.push_back({sizes[i].width, sizes[i].height, bits});
    }
    // Last fall-back: the whole screen, so a reachable display never yields an empty list.
    if (modes.empty()) {
        int s = DefaultScreen(x.dpy);
        modes.push_back({DisplayWidth(x.dpy, s), DisplayHeight(x.dpy, s), bits});
    }
    return modes;
}

DisplayMode currentDisplayMode() {
    XConnection x;
    if (!x.dpy) return {};
    int s = DefaultScreen(x.dpy);
    // Starts as the whole screen and stays so when RandR 1.2 or the resources are missing, or no
    // output is active.
    DisplayMode mode{DisplayWidth(x.dpy, s), DisplayHeight(x.dpy, s), screenBits(x.dpy)};
    if (!haveRandr12(x.dpy)) return mode;
    Window root = DefaultRootWindow(x.dpy);
    // The Current variant returns the server's known state without probing the outputs.
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(x.dpy, root);
    if (!res) return mode;
    // The primary output, or the first one that shows something.
    RROutput primary = XRRGetOutputPrimary(x.dpy, root);
    // Pass 0 looks only at the primary output, pass 1 at every output in order; with no primary
    // set, pass 0 finds nothing.
    for (int pass = 0; pass < 2; ++pass) {
        for (int o = 0; o < res->noutput; ++o) {
            if (pass == 0 && res->outputs[o] != primary) continue;
            XRROutputInfo* out = XRRGetOutputInfo(x.dpy, res, res->outputs[o]);
            if (!out) continue;
            bool found = false;
            // A crtc of 0 means the output drives nothing; a zero-sized CRTC is passed over too.
            if (out->crtc) {
                if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(x.dpy, res, out->crtc)) {
                    if (crtc->width > 0 && crtc->height > 0) {
                        mode.width = int32_t(crtc->width);
                        mode.height = int32_t(crtc->height);
                        found = true;
                    }
                    XRRFreeCrtcInfo(crtc);
                }
            }
            XRRFreeOutputInfo(out);
            if (found) {
                XRRFreeScreenResources(res);
                return mode;
            }
        }
    }
    XRRFreeScreenResources(res);
    return mode;
}

// Null when no server answers; the connection is kept as void* and cast back to Display* when
// closed.
DisplayConnectionHold::DisplayConnectionHold() : connection_(XOpenDisplay(nullptr)) {}

DisplayConnectionHold::~DisplayConnectionHold() {
    if (connection_) XCloseDisplay(static_cast<Display*>(connection_));
}
