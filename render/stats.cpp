// Definitions of the renderer's draw counters.
#include "render/stats.h"

uint32_t objectsDrawn = 0;
uint32_t polygonsDrawn = 0;
uint32_t particleSystemsDrawn = 0;
int32_t ScenesLoaded = 0;
