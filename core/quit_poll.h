// Seeing a quit request during long work. Between frames the toolkit's loop sees
// Escape and the window's close button; inside a long loading stage or a slow frame
// nobody would look for seconds. The player registers how to look (app/); loaders
// and the renderer's long loops call pollQuit(), which costs a clock read except
// when it is time to look. Deciding what a request means is the poller's job.
#pragma once
#include <cstdint>

// Looks for a quit request and acts on it; the player's ends the program.
using QuitPoller = void (*)();

// The poller, run at most every `intervalMs` and only on the thread that calls this
// (the toolkit's); null turns looking off.
void setQuitPoller(QuitPoller poller, int32_t intervalMs = 50);

// Runs the poller when the interval has passed since it last ran (the first call
// always runs it); at once otherwise, and on other threads.
void pollQuit();
