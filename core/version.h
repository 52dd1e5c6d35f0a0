// The version of the programs, as the build names it (CMake's project version).
#pragma once

const char* gltolvVersion();
