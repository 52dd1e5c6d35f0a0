// Fuzz target: runs arbitrary .TEX programs through the texture generator on small
// buffers. The first 22020 bytes are the program (a shorter input reads as zeros
// beyond its end); byte 22020, when present, picks the size (2 to 32 on each side).
#include <cstddef>
#include <cstdint>

#include "textures/gen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int32_t w = 16, h = 8;
    if (size > TexFileBytes) {
        const uint8_t pick = data[TexFileBytes];
        w = 2 << (pick & 3);
        h = 2 << ((pick >> 2) & 3);
    }
    // A fresh generator each time, so that every run depends on its input only.
    genRelease();
    TexGen.genSeed = 0;
    genSetSize(w, h);
    genRunProgram({data, size});
    genRelease();
    return 0;
}
