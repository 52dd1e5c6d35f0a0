// The keyboard: Escape ends through the exit procedures, lower-case d toggles the overlay.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/player.h"
#include "app/shell.h"
#include "platform/messages.h"

// Only lower-case 'd' toggles the overlay; 'D' and other keys leave it unchanged, in debug mode
// and outside it.
TEST(Keys, LowerCaseDTogglesTheOverlayInBothModes) {
    for (bool debug : {false, true}) {
        resetShellState();
        DebugMode = debug;
        keyboardCallback('d', 0, 0);
        EXPECT_TRUE(OverlayOn);
        keyboardCallback('D', 0, 0);
        keyboardCallback('x', 0, 0);
        EXPECT_TRUE(OverlayOn);
        keyboardCallback('d', 0, 0);
        EXPECT_FALSE(OverlayOn);
    }
}

// Escape runs the registered exit procedures newest first, then exits with code 0. The expected
// stderr pattern checks that order.
TEST(Keys, EscapeEndsTheProgramThroughTheExitProcedures) {
    EXPECT_EXIT(
        {
            registerExitProcedure([] { std::fputs("first-registered\n", stderr); });
            registerExitProcedure([] { std::fputs("last-registered\n", stderr); });
            keyboardCallback(27, 0, 0);
        },
        ::testing::ExitedWithCode(0), "last-registered\nfirst-registered");
}
