// The text form of .TEX programs: lists of named operations with named parameters,
// for writing programs by hand (gltolv-tool tex compile / decompile). The layout of
// the binary form is gen.h's; the meaning of each operation is the operators'.
#pragma once
#include <string>
#include <string_view>

#include "textures/gen.h"

// The text of a program. Reading it back with texProgramFromText gives the same
// program, bit for bit (unused parameters, slots beyond count and odd counts
// included).
std::string texProgramToText(const TexProgramData& program);

// Reads a program from its text. On failure returns false and sets error to
// "line N: what is wrong"; program is then unspecified.
bool texProgramFromText(std::string_view text, TexProgramData& program, std::string& error);
