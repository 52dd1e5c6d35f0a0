// The version string the build passes in.
#include "core/version.h"

#ifndef GLTOLV_VERSION
#define GLTOLV_VERSION "unknown"
#endif

const char* gltolvVersion() { return GLTOLV_VERSION; }
