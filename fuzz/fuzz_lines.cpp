// Fuzz target: the definition-file line reader, the key splitter and the number
// conversions, on arbitrary file contents.
#include <cstdint>
#include <string>
#include <vector>

#include "resources/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemFile outer, file;
    // An outer file in the lower half, so that the fuzzed one sits above it.
    LoadBytes(outer, "[OUTER]\r\nA=1\r\n", 14);
    LoadBytes(file, data, size);
    std::string line, key;
    std::vector<std::string> values;
    LineKind kind = LineKind::Key;
    int lines = 0;
    while (file.pos < file.end) {
        int32_t before = file.pos;
        NextDefinitionLine(file, line, kind);
        if (file.pos <= before || file.pos > file.end) __builtin_trap();
        if (line.size() > size_t(MaxLineLength)) __builtin_trap();
        if (kind == LineKind::Key) {
            int n = SplitKeyValues(line, key, values);
            if (n < 0 || n > MaxKeyValues || size_t(n) != values.size()) __builtin_trap();
            float f;
            int32_t i;
            for (const auto& v : values) {
                tryParseFloatValue(v, f);
                tryParseIntValue(v, i);
            }
        }
        ++lines;
    }
    // Raw lines and byte reads over the same bytes, then past their end.
    MemFileSeek(file, 0);
    while (file.pos < file.end) {
        int32_t before = file.pos;
        ReadLine(file, line);
        if (file.pos <= before || line.size() > size_t(MaxLineLength)) __builtin_trap();
    }
    MemFileSeek(file, 0);
    file.ranOut = false;
    uint8_t buf[64];
    for (int32_t step = 1; !file.ranOut; step = step * 3 % 61 + 1) ReadBytes(file, buf, step);
    if (file.pos != file.end) __builtin_trap();
    CloseFile(file);
    CloseFile(outer);
    (void)lines;
    return 0;
}
