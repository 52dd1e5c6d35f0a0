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
    if (screenSaverDisable()) registerExitProcedure(screenSaverRestore);
}
