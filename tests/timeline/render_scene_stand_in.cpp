// Test-only stand-in for the scene pass while it is not on this branch: the timeline
// library's RENDER handler refers to it. The RENDER tests go through
// renderMatchingScenes with their own drawing function instead.
#include "render/scene_pass.h"

void renderScene(Scene&, int32_t, int32_t) {}
