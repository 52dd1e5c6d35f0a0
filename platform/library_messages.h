// Messages that outside libraries would print on the terminal themselves, taken in so
// that the player speaks in its own lines: the sound library's ALSA back end writes
// a dozen lines when there is no sound card, and the window toolkit writes its
// warnings. What the player says about them stays with the caller.
#pragma once
#include <string>

// Takes ALSA's error lines off the terminal from now on (loads the ALSA library when
// it is installed; nothing happens when it is not). Later lines replace earlier ones
// as the last message. Safe to call more than once.
void captureAlsaMessages();

// The last ALSA error line taken in, without its source position ("Unknown PCM
// default"); empty when there was none. Reading clears it.
std::string takeLastAlsaMessage();

// From now on the window toolkit's warnings come out as our lines ("display: TEXT")
// instead of its own; while held they are kept as the last warning instead, for a
// caller that says what went wrong in a sentence of its own.
void routeToolkitWarnings();
void holdToolkitWarnings(bool on);

// The last warning kept while held ("" when none). Reading clears it.
std::string takeLastToolkitWarning();
