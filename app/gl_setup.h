// The graphics state that never changes after start-up, and the reshape and idle
// callbacks. Detecting what the driver offers is core/graphics.h's job.
#pragma once
#include <cstdint>

void setFixedState();
void reshapeCallback(int width, int height);

// The window's size in pixels as the toolkit last reported it to the reshape
// callback (asked of the toolkit until then): asking each frame costs a round trip
// to the X server.
int32_t windowWidth();
int32_t windowHeight();
void idleCallback();
void windowStatusCallback(int state);

// The frame function the idle callback runs itself while the window is hidden
// or fully covered: the toolkit skips redisplays of windows nobody can see, but
// the production goes on with its music and must reach its end.
void setFrameDriver(void (*frame)());
