// The display: a private X server when there is none, GLUT start-up, extension
// queries (with extensions that can be switched off for testing fall-back paths)
// and entry-point lookup. Window and game-mode creation stay with the app.
#pragma once
#include <string>

// Makes sure an X display is reachable. Without DISPLAY, starts a private Xvfb on a
// free display number with a screen of at least width x height, sets DISPLAY, and
// stops it when the process ends. Returns false (with a message) when none can start.
bool ensureDisplay(int width, int height);

// True when ensureDisplay started a private server.
bool usingPrivateDisplay();

// Stops the private server now (also runs at exit).
void stopPrivateDisplay();

// glutInit once per process; later calls do nothing.
void initToolkit(int* argc, char** argv);
bool toolkitInitialised();

// Makes an extension count as missing from then on (command line, tests).
void disableExtension(const std::string& name);
void clearDisabledExtensions();

// Replaces the driver's extension list with `list` (space separated) while `on`;
// off goes back to the driver. For tests of capability detection.
void setExtensionListOverride(bool on, const std::string& list = "");

// Tests an extension name the way the toolkit does (whole words of the
// extension string), minus the disabled ones.
bool extensionSupported(const char* name);

// Entry point of a GL function, or null. Functions of a disabled extension give null.
void* getProcAddress(const char* name);

// Puts the process id on the current GL window (_NET_WM_PID), so window
// managers and scripts can tell which process a window belongs to.
void tagWindowWithProcess();

// Turns the current GL window into a borderless one that covers the screen from its
// top-left corner (width x height pixels): the window manager's full-screen state is
// asked for (set on the window, and sent to a running window manager), decorations
// are switched off, and the window is placed and sized itself for servers without a
// window manager.
void makeWindowFullScreen(int width, int height);

// True when the current GL window has a quit request waiting that the toolkit has
// not seen yet: Escape pressed, or the window manager asking it to close. The request
// is taken off the queue; other events stay. For long work between the toolkit's
// looks (core/quit_poll.h); false without a current window.
bool quitRequestPending();
