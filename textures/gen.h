// Procedural texture generator: runs .TEX programs (five lists of image operations)
// on six shared RGB buffers and leaves the picture in buffer 4. Loading the program's
// bytes is resources/files.h's job; uploading the picture is the material code's.
// The operators themselves are declared in gen_ops.h, their table in gen_table.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

constexpr int GenBufferCount = 6;
constexpr int GenResultBuffer = 4;   // the picture a program leaves behind
constexpr int GenScratchBuffer = 5;  // overwritten by every operator that needs a copy
// Largest side genSetSize allocates (six buffers of 4096 x 4096 x 3 bytes = 302 MB).
constexpr int32_t GenMaxSize = 4096;

// Buffer layout, shared by every operator: R, G, B bytes per pixel, rows top first,
// no padding; pixel (x, y) starts at byte 3 (y genWidth + x). Coordinates wrap with
// the masks (both sizes are powers of two), so every picture tiles. Source and
// destination buffers may be the same: operators that read neighbours first copy
// their source into the scratch buffer 5.
struct TexGenState {
    int32_t genWidth = 0;    // pixels; a power of two, 0 before genSetSize
    int32_t genHeight = 0;   // pixels; a power of two, 0 before genSetSize
    int32_t genMaskX = -1;   // genWidth - 1
    int32_t genMaskY = -1;   // genHeight - 1
    std::vector<uint8_t> genBuffers[GenBufferCount];  // genWidth x genHeight x 3 bytes each
    uint32_t genSeed = 0;    // state of genRandom; 0 at program start, never reset
};
// Written by genSetSize, genRelease and the operators; read by the material and
// terrain code (buffer 4, and buffers 2 and 3 for the terrain).
extern TexGenState TexGen;

// The .TEX layout: five lists of 100 operation slots, little-endian, 22020 bytes.
constexpr int TexListCount = 5;
constexpr int TexMaxOps = 100;
constexpr int TexParamCount = 10;
constexpr size_t TexListBytes = 4404;
constexpr size_t TexFileBytes = TexListCount * TexListBytes;

struct TexOpList {
    int32_t count = 0;                       // slots in use; only 1..100 run
    int32_t opcode[TexMaxOps] = {};
    float params[TexMaxOps][TexParamCount] = {};
};
struct TexProgramData {
    TexOpList lists[TexListCount];
};
// The program last read by genRunTexFile / genRunProgram; genSetSize empties it.
extern TexProgramData TexProgram;

// Reads a program from the bytes of a .TEX file. Missing bytes of a short file read
// as 0; bytes past 22020 are ignored. Counts are kept as stored.
TexProgramData texProgramFromBytes(std::span<const uint8_t> bytes);
// The 22020 bytes of a program.
std::vector<uint8_t> texProgramToBytes(const TexProgramData& program);

// (Re)allocates the six buffers for width x height pixels, clears buffers 0-4 (buffer 5
// keeps what it held), empties TexProgram and keeps genSeed. Each side is rounded down
// to a power of two between 2 and GenMaxSize (below 2 gives 2); callers read genWidth
// and genHeight. Returns false when a side had to be changed.
bool genSetSize(int32_t width, int32_t height);
// Frees the six buffers; operators do nothing until the next genSetSize.
void genRelease();
// Runs one operation: opcodes 0-6, 10-17, 20-26 and 30-51; any other opcode does
// nothing. params holds the operation's ten floats.
void genExecute(int32_t opcode, const float params[TexParamCount]);
// Reads the program into TexProgram and runs its lists 0 to 4 in order. A list runs
// min(count, 100) operations; a count below 1 runs none.
void genRunProgram(std::span<const uint8_t> bytes);
// genRunProgram on the named resource (disk, then the data packages); a missing file
// runs as an all-zero program and leaves the buffers as they are.
void genRunTexFile(const char* name);

// Shared numeric routines of the operators.

// Next random number 0..65535: genSeed := genSeed x 22695477 (mod 2^32), result the
// upper 16 bits. A zero seed stays zero.
int32_t genRandom();
// Cosine-weighted blend of four RGB pixels (top-left, top-right, bottom-left,
// bottom-right) at the fractions fx, fy; writes three bytes to out.
void cosineBlend(const uint8_t* c00, const uint8_t* c10, const uint8_t* c01,
                 const uint8_t* c11, float fx, float fy, uint8_t* out);
// Cosine-interpolated, wrapping read of buffer at (x, y); writes three bytes to out
// (black when the buffer does not exist).
void genSample(int32_t buffer, float x, float y, uint8_t* out);
// r, g, b in 0..255 to h in degrees [0, 360) (-1 for grey), s in 0..1, v in 0..255.
void rgbToHsv(float r, float g, float b, float& h, float& s, float& v);
// Inverse of rgbToHsv; h is wrapped into [0, 360) first.
void hsvToRgb(float h, float s, float v, float& r, float& g, float& b);
// Square root approximated by halving the exponent bits of the IEEE single.
float fastSqrt(float a);
// Integer square root by Newton steps from a, stopping when a step gains 0 or 1.
uint32_t intSqrt(uint32_t a);
