// The move-list table and the creation of a move list.
#include "textures/movelist_defs.h"

#include <algorithm>
#include <cstdio>

std::vector<MoveList> MoveListTable;

namespace {
// Clamps a requested side into MoveListMinSize .. MoveListMaxSize.
uint32_t limitSide(int32_t side) {
    return uint32_t(std::clamp<int32_t>(side, int32_t(MoveListMinSize), int32_t(MoveListMaxSize)));
}
}  // namespace

void createMoveList(MoveList& list, int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b) {
    list.width = limitSide(width);
    list.height = limitSide(height);
    if (int32_t(list.width) != width || int32_t(list.height) != height)
        std::fprintf(stderr, "move list \"%s\": %d x %d pixels is outside %u .. %u per side; using %u x %u\n",
                     list.name.c_str(), width, height, MoveListMinSize, MoveListMaxSize, list.width, list.height);
    size_t pixels = size_t(list.width) * list.height;
    // For example, r 255, g 0, b 0 gives 0xff0000ff, which lies in memory as FF 00 00 FF.
    uint32_t fill = uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | 0xff000000u;
    list.frontImage.assign(pixels, fill);
    list.backImage.assign(pixels, fill);
    // Zeroed entries sample the top-left corner until the tables are rebuilt.
    list.moveTable.assign(pixels, MoveEntry{});
    list.nextMoveTable.assign(pixels, MoveEntry{});
    // Position 0 makes the next rebuild call start a pass and latch its parameters.
    list.rebuildPosition = 0;
    list.picture.clear();
    list.pictureWidth = 0;
    list.pictureHeight = 0;
    list.pictureMode = int32_t(PictureMode::Solid);
}

void initialMoveTables(MoveList& list) {
    int32_t all = int32_t(list.width * list.height);
    // Each call covers every entry, so it completes a pass and swaps. The second call pushes the
    // first call's table into nextMoveTable.
    rebuildMoveTable(list, all, 2.5f, 0.1f, true);
    rebuildMoveTable(list, all, 0.1f, 0.5f, false);
}
