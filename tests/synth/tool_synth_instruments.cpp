// Compiles tools/synth_instruments.cpp into the test program: the synthesizer lives in gltolv-tool,
// which builds no library, and each source gets its own translation unit as it does there.
#include "tools/synth_instruments.cpp"
