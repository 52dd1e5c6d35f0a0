// Private Xvfb server, GLUT start-up, extension tests and entry-point lookup.
#include "platform/display.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

#include "platform/library_messages.h"

namespace {

// Process id of the Xvfb child that ensureDisplay started; 0 when none runs.
pid_t g_xvfbPid = 0;
bool g_toolkitUp = false;
// Names extensionSupported reports as missing, checked before the override and the driver's list.
std::set<std::string> g_disabled;
bool g_overrideOn = false;
std::string g_override;

// Functions whose extension can be switched off; their lookup then fails too.
struct EntryOwner {
    const char* function;
    const char* extension;
};
// Read by getProcAddress: a listed function resolves only while its extension passes
// extensionSupported; unlisted names go straight to GLX.
constexpr EntryOwner EntryOwners[] = {
    {"glLockArraysEXT", "GL_EXT_compiled_vertex_array"},
    {"glUnlockArraysEXT", "GL_EXT_compiled_vertex_array"},
    {"glActiveTextureARB", "GL_ARB_multitexture"},
    {"glClientActiveTextureARB", "GL_ARB_multitexture"},
    {"glMultiTexCoord2fARB", "GL_ARB_multitexture"},
    {"glCompressedTexImage2DARB", "GL_ARB_texture_compression"},
    {"glClearTexImage", "GL_ARB_clear_texture"},
};

// Whole-word match on whitespace-separated words, so a name is not found as the prefix of a longer
// word.
bool wordIn(const std::string& list, const char* name) {
    std::istringstream in(list);
    std::string w;
    while (in >> w)
        if (w == name) return true;
    return false;
}

}  // namespace

bool usingPrivateDisplay() { return g_xvfbPid > 0; }

void stopPrivateDisplay() {
    if (g_xvfbPid <= 0) return;
    kill(g_xvfbPid, SIGTERM);
    int status = 0;
    // Blocks until the server has exited and reaps it; zeroing the pid makes the atexit call after
    // an explicit stop do nothing.
    waitpid(g_xvfbPid, &status, 0);
    g_xvfbPid = 0;
}

bool ensureDisplay(int width, int height) {
    const char* d = std::getenv("DISPLAY");
    // Any non-empty DISPLAY counts, without checking that its server answers.
    if (d && *d) return true;
    int fds[2];
    if (pipe(fds) != 0) return false;
    // The screen is at least 1280x1024: a request of 800x600 gives "1280x1024x24".
    int w = std::max(width, 1280), h = std::max(height, 1024);
    std::string screen = std::to_string(w) + "x" + std::to_string(h) + "x24";
    // The pipe has no close-on-exec flag, so its write end stays open in Xvfb under this number.
    std::string fdText = std::to_string(fds[1]);
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // The server must not outlive the program, even when it is killed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        // Xvfb's own output goes to /dev/null; the pipe is its only channel back.
        int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        // -noreset keeps the server up when its last client leaves; GLX and RANDR are enabled for
        // the GL window and for the XRandR queries of display_modes.
        execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
               "tcp", "-noreset", "+extension", "GLX", "+extension", "RANDR", static_cast<char*>(nullptr));
        // Reached only when exec fails; _exit skips the atexit handlers and stdio buffers the
        // child copied from the parent.
        _exit(127);
    }
    // Closing the parent's write end lets the read below see end of file if Xvfb dies before
    // writing, instead of blocking forever.
    close(fds[1]);
    // Xvfb writes the display number it chose once it accepts connections.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // Nothing before a newline or end of file means no server; the child is reaped before giving
    // up.
    if (number.empty()) {
        waitpid(pid, nullptr, 0);
        std::fprintf(stderr, "display: no DISPLAY and the private Xvfb server did not start\n");
        return false;
    }
    g_xvfbPid = pid;
    std::string disp = ":" + number;
    // DISPLAY is now set, so later calls return at the check above and stopPrivateDisplay is
    // registered only once.
    setenv("DISPLAY", disp.c_str(), 1);
    std::atexit(stopPrivateDisplay);
    return true;
}

void initToolkit(int* argc, char** argv) {
    if (g_toolkitUp) return;
    // glutInit needs an argc and argv; a writable list holding one program name is used when the
    // caller passes none.
    int fakeArgc = 1;
    char name[] = "gltolv";
    char* fakeArgv[] = {name, nullptr};
    if (!argc || !argv) {
        argc = &fakeArgc;
        argv = fakeArgv;
    }
    // Installed before glutInit so warnings raised during start-up go through it too.
    routeToolkitWarnings();
    glutInit(argc, argv);
    // Returning from the main loop (instead of exiting inside it) lets our exit
    // procedures and tests decide how the program ends.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    g_toolkitUp = true;
}

bool toolkitInitialised() { return g_toolkitUp; }

void disableExtension(const std::string& name) { g_disabled.insert(name); }
void clearDisabledExtensions() { g_disabled.clear(); }

void setExtensionListOverride(bool on, const std::string& list) {
    g_overrideOn = on;
    g_override = list;
}

bool extensionSupported(const char* name) {
    // Null, empty and space-containing names can never equal one whole word, so they are rejected
    // at once.
    if (!name || !*name || std::strchr(name, ' ')) return false;
    if (g_disabled.count(name)) return false;
    if (g_overrideOn) return wordIn(g_override, name);
    // A null extension string makes every name count as missing.
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return ext && wordIn(ext, name);
}

void* getProcAddress(const char* name) {
    for (const auto& o : EntryOwners)
        if (!std::strcmp(o.function, name) && !extensionSupported(o.extension)) return nullptr;
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

void tagWindowWithProcess() {
    Display* dpy = glXGetCurrentDisplay();
    GLXDrawable window = glXGetCurrentDrawable();
    if (!dpy || !window) return;
    // Held as a long because Xlib takes format-32 property data as an array of long.
    const long pid = long(getpid());
    XChangeProperty(dpy, Window(window), XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XFlush(dpy);
}

void makeWindowFullScreen(int width, int height) {
    Display* dpy = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!dpy || !drawable) return;
    const Window window = Window(drawable);
    const Atom state = XInternAtom(dpy, "_NET_WM_STATE", False);
    const Atom fullScreen = XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False);
    // The Motif hints: decorations given, none of them.
    const long motif[5] = {2, 0, 0, 0, 0};
    const Atom motifAtom = XInternAtom(dpy, "_MOTIF_WM_HINTS", False);
    XChangeProperty(dpy, window, motifAtom, motifAtom, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(motif), 5);
    // A window manager reads the state when the window is mapped and takes requests
    // for a mapped one as a message to the root window.
    XChangeProperty(dpy, window, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&fullScreen),
                    1);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = state;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;  // add
    e.xclient.data.l[1] = long(fullScreen);
    e.xclient.data.l[3] = 1;  // from a normal application
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XMoveResizeWindow(dpy, window, 0, 0, unsigned(width), unsigned(height));
    XRaiseWindow(dpy, window);
    XFlush(dpy);
}

namespace {
struct QuitMatch {
    Window window;
    Atom protocols, deleteWindow;
};

// Matches only events for the watched window: an Escape key press (keysym of the unshifted level),
// or a WM_PROTOCOLS message whose first datum is WM_DELETE_WINDOW.
Bool isQuitRequest(Display*, XEvent* e, XPointer arg) {
    const QuitMatch* m = reinterpret_cast<const QuitMatch*>(arg);
    if (e->xany.window != m->window) return False;
    if (e->type == KeyPress) return XLookupKeysym(&e->xkey, 0) == XK_Escape ? True : False;
    return e->type == ClientMessage && e->xclient.message_type == m->protocols &&
                   Atom(e->xclient.data.l[0]) == m->deleteWindow
               ? True
               : False;
}
}  // namespace

bool quitRequestPending() {
    Display* dpy = glXGetCurrentDisplay();
    const GLXDrawable window = glXGetCurrentDrawable();
    if (!dpy || !window) return false;
    // Reads what the server has sent without waiting; the toolkit sees the rest later.
    QuitMatch match{Window(window), XInternAtom(dpy, "WM_PROTOCOLS", False), XInternAtom(dpy, "WM_DELETE_WINDOW", False)};
    XEvent event;
    // XCheckIfEvent removes only the first matching event, so each call consumes at most one
    // request, and it never blocks.
    return XCheckIfEvent(dpy, &event, isQuitRequest, reinterpret_cast<XPointer>(&match)) == True;
}
