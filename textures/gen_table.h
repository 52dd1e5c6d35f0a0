// The generator's opcode table: for each opcode its operator, its name in the text
// form of .TEX programs and the kind and name of each of its ten parameters.
// genExecute dispatches through it; gen_text.h reads and writes names with it.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "textures/gen.h"

// How the dispatcher converts a parameter float before calling the operator.
enum class TexParamKind : uint8_t {
    Unused,   // ignored by the operator
    Integer,  // truncated toward zero (saturating; NaN gives 0)
    Float,    // as stored
    Flag,     // true exactly when the float is 1.0
};

struct TexParamInfo {
    TexParamKind kind = TexParamKind::Unused;
    const char* name = nullptr;  // nullptr for unused slots
};

struct TexOpInfo {
    int32_t opcode;
    const char* name;                       // name in the text form, e.g. "fractalNoise"
    TexParamInfo params[TexParamCount];
    void (*run)(const float* params);       // converts the ten floats and calls the operator
};

// Every opcode that does something, in opcode order.
std::span<const TexOpInfo> texOpTable();
// The entry of an opcode, or nullptr for opcodes that do nothing.
const TexOpInfo* texOpByCode(int32_t opcode);
// The entry whose name matches, ignoring case, or nullptr.
const TexOpInfo* texOpByName(std::string_view name);

// The dispatcher's parameter conversions.
int32_t texParamInt(float p);
bool texParamFlag(float p);
