// Window or game mode creation for the player, and full screen in a desktop-sized
// window where the mode cannot be switched.
#include "app/display.h"

#include <GL/freeglut.h>

#include <cstdio>

#include "app/scaled_screen.h"
#include "app/shell.h"
#include "core/graphics.h"
#include "platform/display.h"
#include "platform/display_modes.h"
#include "platform/library_messages.h"
#include "platform/messages.h"
#include "platform/screensaver.h"

std::string gameModeText(int32_t width, int32_t height, int32_t bits) {
    return std::to_string(width) + "x" + std::to_string(height) + ":" + std::to_string(bits);
}

std::string displayModeText(int32_t width, int32_t height, int32_t bits) {
    return std::to_string(width) + "x" + std::to_string(height) + " / " + std::to_string(bits);
}

namespace {
void leaveGameMode() { glutLeaveGameMode(); }

// Full screen without switching modes: a borderless window the size of the desktop in
// the window manager's full-screen state, drawing at the chosen size when it fits
// (scaled up when it is smaller) and at the desktop's otherwise. `why` says what
// happened to the mode; the line says what is done instead.
void playInDesktopWindow(int32_t width, int32_t height, const std::string& why) {
    DisplayMode desktop = currentDisplayMode();
    if (desktop.width <= 0 || desktop.height <= 0) {
        desktop.width = glutGet(GLUT_SCREEN_WIDTH);
        desktop.height = glutGet(GLUT_SCREEN_HEIGHT);
    }
    const bool fits = width > 0 && height > 0 && width <= desktop.width && height <= desktop.height;
    const int32_t drawWidth = fits ? width : desktop.width, drawHeight = fits ? height : desktop.height;
    const bool scaled = drawWidth != desktop.width || drawHeight != desktop.height;
    setScaledDrawing(scaled ? drawWidth : 0, scaled ? drawHeight : 0);
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(desktop.width, desktop.height);
    glutCreateWindow("glTOLV");
    tagWindowWithProcess();
    makeWindowFullScreen(desktop.width, desktop.height);
    const std::string size = std::to_string(desktop.width) + "x" + std::to_string(desktop.height);
    const std::string drawn =
        scaled ? ", drawn at " + std::to_string(drawWidth) + "x" + std::to_string(drawHeight) + " and scaled up" : "";
    std::fprintf(stderr, "gltolv: %s; playing full screen in a borderless window of %s%s\n", why.c_str(), size.c_str(),
                 drawn.c_str());
}

// Switches the display to width x height at `bits` and covers it with the toolkit's
// game-mode window; when it cannot (no mode chosen, a server or compositor that does
// not switch), plays in a desktop-sized window instead.
void enterFullScreen(int32_t width, int32_t height, int32_t bits) {
    const std::string mode = gameModeText(width, height, bits);
    std::string why;
    if (width <= 0 || height <= 0) {
        why = "no full-screen mode was chosen";
    } else {
        // The toolkit's complaints go into our sentence.
        holdToolkitWarnings(true);
        glutGameModeString(mode.c_str());
        if (!glutGameModeGet(GLUT_GAME_MODE_POSSIBLE)) {
            why = "the display cannot switch to " + mode;
        } else {
            glutEnterGameMode();
            if (!glutGameModeGet(GLUT_GAME_MODE_ACTIVE)) why = "the display did not switch to " + mode;
        }
        const std::string warning = takeLastToolkitWarning();
        holdToolkitWarnings(false);
        if (!why.empty() && !warning.empty()) why += " (" + warning + ")";
    }
    if (!why.empty()) {
        playInDesktopWindow(width, height, why);
        return;
    }
    registerExitProcedure(leaveGameMode);
    tagWindowWithProcess();
}
}  // namespace

std::string windowSizeProblem(int32_t width, int32_t height, const WindowLimits& limits) {
    auto size = [](int32_t w, int32_t h) { return std::to_string(w) + "x" + std::to_string(h); };
    const std::string asked = "a window of " + size(width, height);
    if (width > XLargestSide || height > XLargestSide)
        return asked + " is larger than X allows (" + std::to_string(XLargestSide) + " pixels a side)";
    if (width > limits.viewportWidth || height > limits.viewportHeight)
        return asked + " is larger than the graphics driver draws (at most " +
               size(limits.viewportWidth, limits.viewportHeight) + ")";
    if (limits.screenWidth > 0 && (width > limits.screenWidth || height > limits.screenHeight))
        return asked + " does not fit the screen (" + size(limits.screenWidth, limits.screenHeight) + ")";
    return "";
}

void createDisplay(int32_t width, int32_t height, int32_t bits, bool fullScreen, unsigned extraFlags) {
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | extraFlags);
    if (!fullScreen) {
        glutInitWindowSize(width, height);
        glutCreateWindow("glTOLV");
        tagWindowWithProcess();
        LauncherSettings.windowed = true;
    } else {
        enterFullScreen(width, height, bits);
    }
    detectCapabilities();
    if (!fullScreen) {
        // The driver's limit is known only now that its context exists.
        GLint dims[2] = {0, 0};
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
        WindowLimits limits;
        if (dims[0] > 0 && dims[1] > 0) {
            limits.viewportWidth = dims[0];
            limits.viewportHeight = dims[1];
        }
        const std::string problem = windowSizeProblem(width, height, limits);
        if (!problem.empty()) fatalError(problem, "glTOLV", MessageIcon::Warning);
    }
    if (screenSaverDisable()) registerExitProcedure(screenSaverRestore);
}
