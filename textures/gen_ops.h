// The texture generator's operators, one per opcode: generators, colour operations,
// combiners, neighbourhood filters and distortions over the buffers of gen.h.
// Buffer arguments are indices 0..5; an operation naming any other index, or run
// while no buffers are allocated, does nothing. The terrain set-up calls some of
// these directly; .TEX programs reach them through genExecute.
#pragma once
#include <cstdint>

// Generators (opcodes 0-6): they overwrite dst.
void opNoise(int32_t dst, int32_t cell, int32_t seed, int32_t range, bool colour);
void opPlasma(int32_t dst, float fx, float fy, float amplitude);
void opFractalNoise(int32_t dst, int32_t cell, int32_t seed, int32_t amplitude,
                    int32_t persistence, int32_t octaves, bool colour);
void opRadial(int32_t dst, float k);
void opFill(int32_t dst, int32_t r, int32_t g, int32_t b);
void opChecker(int32_t dst, int32_t cellWidth, int32_t cellHeight, int32_t ar, int32_t ag,
               int32_t ab, int32_t br, int32_t bg, int32_t bb);
void opBlobs(int32_t dst, int32_t seed, int32_t count, bool colour);

// Combiners of two buffers (opcodes 10-17).
void opMix(int32_t a, int32_t b, int32_t dst, float ka, float kb);
void opMultiply(int32_t a, int32_t b, int32_t dst, float ka, float kb);
void opScatterMerge(int32_t a, int32_t b, int32_t dst, float wa, float wb);
void opDarker(int32_t a, int32_t b, int32_t dst, float ka, float kb);
void opLighter(int32_t a, int32_t b, int32_t dst, float ka, float kb);
void opXor(int32_t a, int32_t b, int32_t dst, float ka, float kb);
void opOr(int32_t a, int32_t b, int32_t dst, float ka, float kb);
void opAnd(int32_t a, int32_t b, int32_t dst, float ka, float kb);

// Per-pixel colour operations (opcodes 20-26, 30, 32).
void opScaleRgb(int32_t src, int32_t dst, float kr, float kg, float kb);
void opScaleHsv(int32_t src, int32_t dst, float kh, float ks, float kv);
void opAddRgb(int32_t src, int32_t dst, int32_t dr, int32_t dg, int32_t db);
void opAddHsv(int32_t src, int32_t dst, float dh, float ds, float dv);
void opSineCurve(int32_t src, int32_t dst, float fr, float fg, float fb);
void opEqualize(int32_t src, int32_t dst);
void opStretch(int32_t src, int32_t dst);
void opInvert(int32_t src, int32_t dst);
void opRotateBits(int32_t src, int32_t dst, int32_t n);

// Neighbourhood filters (opcodes 31, 33-39, 48, 50, 51).
void opEmboss(int32_t src, int32_t dst);
void opBlur(int32_t src, int32_t dst);
void opSharpen(int32_t src, int32_t dst);
void opEdgeHorizontal(int32_t src, int32_t dst);
void opEdgeVertical(int32_t src, int32_t dst);
void opBlurHorizontal(int32_t src, int32_t dst, int32_t radius);
void opMirrorBlend(int32_t src, int32_t dst, int32_t inset);
void opMedian(int32_t src, int32_t dst);
void opGradientAngle(int32_t src, int32_t dst);
void opErode(int32_t src, int32_t dst);
void opDilate(int32_t src, int32_t dst);

// Distortions (opcodes 40-47, 49).
void opSineWarp(int32_t src, int32_t dst, float fy, float ay, float fx, float ax);
void opTwirl(int32_t src, int32_t dst, float twist, float scale);
void opDisplace(int32_t src, int32_t map, int32_t dst, float kx, float ky);
void opTile2x2(int32_t src, int32_t dst);
void opJitter(int32_t src, int32_t dst, int32_t seed, int32_t amount);
void opShift(int32_t src, int32_t dst, int32_t dx, int32_t dy);
void opKaleidoscope(int32_t src, int32_t dst, int32_t quadrant);
void opTunnel(int32_t src, int32_t dst, float depth);
void opLogPolar(int32_t src, int32_t dst);
