// The opcode table and the dispatcher genExecute.
#include "textures/gen_table.h"

#include <array>
#include <cctype>

#include "textures/gen_internal.h"
#include "textures/gen_ops.h"

// Parameters are stored as floats; truncToInt truncates toward zero and saturates, so 3.9 gives 3,
// -2.5 gives -2 and NaN gives 0.
int32_t texParamInt(float p) {
    return truncToInt(p);
}

bool texParamFlag(float p) {
    // Only exactly 1.0 counts as set: 2.0, 0.999 and NaN are all false.
    return p == 1.0f;
}

namespace {
// Short aliases keep each table row on a few lines.
constexpr TexParamKind I = TexParamKind::Integer;
constexpr TexParamKind F = TexParamKind::Float;
constexpr TexParamKind B = TexParamKind::Flag;

// Parameter i of the record, converted as an Integer kind.
int32_t in(const float* p, int i) {
    return texParamInt(p[i]);
}
bool flag(const float* p, int i) {
    return texParamFlag(p[i]);
}

// Each entry pairs an opcode and name with its parameter kinds and names, in slot order, and a
// lambda that converts each slot by that kind (Integer through in, Flag through flag, Float passed
// as it is) and calls the operator. Opcodes 7 to 9, 18, 19 and 27 to 29 have no entry, so they do
// nothing.
const TexOpInfo OpTable[] = {
    {0, "noise", {{I, "dst"}, {I, "cell"}, {I, "seed"}, {I, "range"}, {B, "colour"}},
     [](const float* p) { opNoise(in(p, 0), in(p, 1), in(p, 2), in(p, 3), flag(p, 4)); }},
    {1, "plasma", {{I, "dst"}, {F, "fx"}, {F, "fy"}, {F, "amplitude"}},
     [](const float* p) { opPlasma(in(p, 0), p[1], p[2], p[3]); }},
    {2, "fractalNoise",
     {{I, "dst"}, {I, "cell"}, {I, "seed"}, {I, "amplitude"}, {I, "persistence"}, {I, "octaves"}, {B, "colour"}},
     [](const float* p) { opFractalNoise(in(p, 0), in(p, 1), in(p, 2), in(p, 3), in(p, 4), in(p, 5), flag(p, 6)); }},
    {3, "radial", {{I, "dst"}, {F, "k"}}, [](const float* p) { opRadial(in(p, 0), p[1]); }},
    {4, "fill", {{I, "dst"}, {I, "r"}, {I, "g"}, {I, "b"}},
     [](const float* p) { opFill(in(p, 0), in(p, 1), in(p, 2), in(p, 3)); }},
    {5, "checker",
     {{I, "dst"}, {I, "cellWidth"}, {I, "cellHeight"}, {I, "ar"}, {I, "ag"}, {I, "ab"}, {I, "br"}, {I, "bg"}, {I, "bb"}},
     [](const float* p) {
         // Checker is the widest entry, reading slots 0 to 8.
         opChecker(in(p, 0), in(p, 1), in(p, 2), in(p, 3), in(p, 4), in(p, 5), in(p, 6), in(p, 7), in(p, 8));
     }},
    {6, "blobs", {{I, "dst"}, {I, "seed"}, {I, "count"}, {B, "colour"}},
     [](const float* p) { opBlobs(in(p, 0), in(p, 1), in(p, 2), flag(p, 3)); }},
    {10, "mix", {{I, "a"}, {I, "b"}, {I, "dst"}, {F, "ka"}, {F, "kb"}},
     [](const float* p) { opMix(in(p, 0), in(p, 1), in(p, 2), p[3], p[4]); }},
    {11, "multiply", {{I, "a"}, {I, "b"}, {I, "dst"}, {F, "ka"}, {F, "kb"}},
     [](const float* p) { opMultiply(in(p, 0), in(p, 1), in(p, 2), p[3], p[4]); }},
    {12, "scatterMerge", {{I, "a"}, {I, "b"}, {I, "dst"}, {F, "wa"}, {F, "wb"}},
     [](const float* p) { opScatterMerge(in(p, 0), in(p, 1), in(p, 2), p[3], p[4]); }},
    {13, "darker", {{I, "a"}, {I, "b"}, {I, "dst"}, {F, "ka"}, {F, "kb"}},
     [](const float* p) { opDarker(in(p, 0), in(p, 1), in(p, 2), p[3], p[4]); }},
    {14, "lighter", {{I, "a"}, {I, "b"}, {I, "dst"}, {F, "ka"}, {F, "kb"}},
     [](const float* p) { opLighter(in(p, 0), in(p, 1), in(p, 2), p[3], p[4]); }},
    {15, "xor", {{I, "a"}, {I, "b"}, {I, "dst"}, {F, "ka"}, {F, "kb"}},
     [](const float* p) { opXor(in(p, 0), in(p, 1), in(p, 2), p[3], p[4]); }},
    {16, "or", {{I, "a"}, {I, "b"}, {I, "dst"}, {F, "ka"}, {F, "kb"}},
     [](const float* p) { opOr(in(p, 0), in(p, 1), in(p, 2), p[3], p[4]); }},
    {17, "and", {{I, "a"}, {I, "b"}, {I, "dst"}, {F, "ka"}, {F, "kb"}},
     [](const float* p) { opAnd(in(p, 0), in(p, 1), in(p, 2), p[3], p[4]); }},
    {20, "scaleRgb", {{I, "src"}, {I, "dst"}, {F, "kr"}, {F, "kg"}, {F, "kb"}},
     [](const float* p) { opScaleRgb(in(p, 0), in(p, 1), p[2], p[3], p[4]); }},
    {21, "scaleHsv", {{I, "src"}, {I, "dst"}, {F, "kh"}, {F, "ks"}, {F, "kv"}},
     [](const float* p) { opScaleHsv(in(p, 0), in(p, 1), p[2], p[3], p[4]); }},
    {22, "addRgb", {{I, "src"}, {I, "dst"}, {I, "dr"}, {I, "dg"}, {I, "db"}},
     [](const float* p) { opAddRgb(in(p, 0), in(p, 1), in(p, 2), in(p, 3), in(p, 4)); }},
    {23, "addHsv", {{I, "src"}, {I, "dst"}, {F, "dh"}, {F, "ds"}, {F, "dv"}},
     [](const float* p) { opAddHsv(in(p, 0), in(p, 1), p[2], p[3], p[4]); }},
    {24, "sineCurve", {{I, "src"}, {I, "dst"}, {F, "fr"}, {F, "fg"}, {F, "fb"}},
     [](const float* p) { opSineCurve(in(p, 0), in(p, 1), p[2], p[3], p[4]); }},
    {25, "equalize", {{I, "src"}, {I, "dst"}}, [](const float* p) { opEqualize(in(p, 0), in(p, 1)); }},
    {26, "stretch", {{I, "src"}, {I, "dst"}}, [](const float* p) { opStretch(in(p, 0), in(p, 1)); }},
    {30, "invert", {{I, "src"}, {I, "dst"}}, [](const float* p) { opInvert(in(p, 0), in(p, 1)); }},
    {31, "emboss", {{I, "src"}, {I, "dst"}}, [](const float* p) { opEmboss(in(p, 0), in(p, 1)); }},
    {32, "rotateBits", {{I, "src"}, {I, "dst"}, {I, "n"}},
     [](const float* p) { opRotateBits(in(p, 0), in(p, 1), in(p, 2)); }},
    {33, "blur", {{I, "src"}, {I, "dst"}}, [](const float* p) { opBlur(in(p, 0), in(p, 1)); }},
    {34, "sharpen", {{I, "src"}, {I, "dst"}}, [](const float* p) { opSharpen(in(p, 0), in(p, 1)); }},
    {35, "edgeHorizontal", {{I, "src"}, {I, "dst"}}, [](const float* p) { opEdgeHorizontal(in(p, 0), in(p, 1)); }},
    {36, "edgeVertical", {{I, "src"}, {I, "dst"}}, [](const float* p) { opEdgeVertical(in(p, 0), in(p, 1)); }},
    {37, "blurHorizontal", {{I, "src"}, {I, "dst"}, {I, "radius"}},
     [](const float* p) { opBlurHorizontal(in(p, 0), in(p, 1), in(p, 2)); }},
    {38, "mirrorBlend", {{I, "src"}, {I, "dst"}, {I, "inset"}},
     [](const float* p) { opMirrorBlend(in(p, 0), in(p, 1), in(p, 2)); }},
    {39, "median", {{I, "src"}, {I, "dst"}}, [](const float* p) { opMedian(in(p, 0), in(p, 1)); }},
    {40, "sineWarp", {{I, "src"}, {I, "dst"}, {F, "fy"}, {F, "ay"}, {F, "fx"}, {F, "ax"}},
     [](const float* p) { opSineWarp(in(p, 0), in(p, 1), p[2], p[3], p[4], p[5]); }},
    {41, "twirl", {{I, "src"}, {I, "dst"}, {F, "twist"}, {F, "scale"}},
     [](const float* p) { opTwirl(in(p, 0), in(p, 1), p[2], p[3]); }},
    {42, "displace", {{I, "src"}, {I, "map"}, {I, "dst"}, {F, "kx"}, {F, "ky"}},
     [](const float* p) { opDisplace(in(p, 0), in(p, 1), in(p, 2), p[3], p[4]); }},
    {43, "tile2x2", {{I, "src"}, {I, "dst"}}, [](const float* p) { opTile2x2(in(p, 0), in(p, 1)); }},
    {44, "jitter", {{I, "src"}, {I, "dst"}, {I, "seed"}, {I, "amount"}},
     [](const float* p) { opJitter(in(p, 0), in(p, 1), in(p, 2), in(p, 3)); }},
    {45, "shift", {{I, "src"}, {I, "dst"}, {I, "dx"}, {I, "dy"}},
     [](const float* p) { opShift(in(p, 0), in(p, 1), in(p, 2), in(p, 3)); }},
    {46, "kaleidoscope", {{I, "src"}, {I, "dst"}, {I, "quadrant"}},
     [](const float* p) { opKaleidoscope(in(p, 0), in(p, 1), in(p, 2)); }},
    {47, "tunnel", {{I, "src"}, {I, "dst"}, {F, "depth"}}, [](const float* p) { opTunnel(in(p, 0), in(p, 1), p[2]); }},
    {48, "gradientAngle", {{I, "src"}, {I, "dst"}}, [](const float* p) { opGradientAngle(in(p, 0), in(p, 1)); }},
    {49, "logPolar", {{I, "src"}, {I, "dst"}}, [](const float* p) { opLogPolar(in(p, 0), in(p, 1)); }},
    {50, "erode", {{I, "src"}, {I, "dst"}}, [](const float* p) { opErode(in(p, 0), in(p, 1)); }},
    {51, "dilate", {{I, "src"}, {I, "dst"}}, [](const float* p) { opDilate(in(p, 0), in(p, 1)); }},
};

// One above the largest opcode in the table, 51; an entry at 52 or more would index past the array
// built from this size.
constexpr int32_t OpcodeLimit = 52;

// Opcode to table entry; nullptr for the opcodes that do nothing.
const std::array<const TexOpInfo*, OpcodeLimit>& opcodeIndex() {
    // Built once, on the first call, as a function-local static; slots without an entry stay
    // nullptr from the value-initialised array, and if two entries shared an opcode the later one
    // would take the slot.
    static const std::array<const TexOpInfo*, OpcodeLimit> index = [] {
        std::array<const TexOpInfo*, OpcodeLimit> a{};
        for (const TexOpInfo& op : OpTable) a[size_t(op.opcode)] = &op;
        return a;
    }();
    return index;
}
}  // namespace

std::span<const TexOpInfo> texOpTable() {
    // The entries in table order, which is ascending opcode order.
    return OpTable;
}

const TexOpInfo* texOpByCode(int32_t opcode) {
    // Negative opcodes and those of 52 or more are refused here before the array is indexed.
    if (opcode < 0 || opcode >= OpcodeLimit) return nullptr;
    return opcodeIndex()[size_t(opcode)];
}

// Compares names without regard to case, so "NOISE" and "Noise" both find noise; returns the first
// match in table order, or nullptr.
const TexOpInfo* texOpByName(std::string_view name) {
    for (const TexOpInfo& op : OpTable) {
        const std::string_view candidate = op.name;
        // A length mismatch skips the entry before comparing characters.
        if (candidate.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) {
            // The cast to unsigned char keeps tolower defined for bytes above 127.
            same = std::tolower(static_cast<unsigned char>(candidate[i])) ==
                   std::tolower(static_cast<unsigned char>(name[i]));
        }
        if (same) return &op;
    }
    return nullptr;
}

void genExecute(int32_t opcode, const float params[TexParamCount]) {
    // An opcode with no entry does nothing. params must point to TexParamCount floats; the table's
    // lambdas read slots 0 to 8 at most.
    if (const TexOpInfo* op = texOpByCode(opcode)) op->run(params);
}
