// Window or game mode creation for the player.
#include "app/display.h"

#include <GL/freeglut.h>

#include "app/shell.h"
#include "core/graphics.h"
#include "platform/display.h"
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
        std::string mode = gameModeText(width, height, bits);
        glutGameModeString(mode.c_str());
        if (!glutGameModeGet(GLUT_GAME_MODE_POSSIBLE))
            fatalError(
                "This fullscreen mode is not supported by your video card.\rPlease choose another mode in the "
                "Settings Screen.",
                mode, MessageIcon::Warning);
        glutEnterGameMode();
        if (!glutGameModeGet(GLUT_GAME_MODE_ACTIVE))
            fatalError(
                "This fullscreen mode couldn't be initialized.\rPlease choose another mode in the Settings "
                "Screen.",
                mode, MessageIcon::Warning);
        registerExitProcedure(leaveGameMode);
        tagWindowWithProcess();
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
