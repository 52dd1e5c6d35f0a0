// Draw counters the renderer adds to while drawing; the overlay shows and resets them.
#pragma once
#include <cstdint>

extern uint32_t objectsDrawn;          // objects drawn since the overlay last showed them
extern uint32_t polygonsDrawn;         // polygons of those objects
extern uint32_t particleSystemsDrawn;  // particle systems drawn
extern int32_t ScenesLoaded;           // scenes in the scene list (set by scene loading)
