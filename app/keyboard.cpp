// The two keys the player reacts to.
#include "app/player.h"
#include "app/shell.h"
#include "platform/messages.h"

void keyboardCallback(unsigned char key, int, int) {
    if (key == 27) exitProgram(0);
    if (key == 'd') OverlayOn = !OverlayOn;
}
