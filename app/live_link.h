// The player's side of the live editing link: the five exports of the "kem_live"
// library, with neutral answers while the link is inactive.
#pragma once
#include <cstdint>

// Loads the library (default "kem_live.so" from the library search path) and starts
// the link; true when all five exports exist and STARTSOCK answered 1.
bool liveLinkStart(const char* libraryName = "kem_live.so");
bool liveLinkActive();
bool liveLinkReloadReady();
const uint8_t* liveLinkScriptAddress();
int32_t liveLinkScriptLength();
// q and the answer are positions in 40 ms units. An answer below 0 or past the
// largest position whose milliseconds fit in int32 is clamped to that range.
int32_t liveLinkSetFrame(int32_t q);
// Back to the inactive state (tests).
void liveLinkReset();
