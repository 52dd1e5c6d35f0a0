// Fuzz target: the song parser of gltolv-tool synth on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/synth/synth_song.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Song song;
    std::string error;
    parseSong(std::string_view(reinterpret_cast<const char*>(data), size), song, error);
    return 0;
}
