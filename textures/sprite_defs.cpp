// The sprite table and the initial state of a new sprite.
#include "textures/sprite_defs.h"

#include <cstdio>

std::vector<Sprite> SpriteList;

namespace {
// One key at frame 0 holding (x, y, z), as every sprite track starts.
void singleKeyTrack(KeyTrack& track, float x, float y, float z) {
    trackInit(track, 1);
    trackAddKey(track, 0, 0.5f, x, y, z);
    trackDeriveTangents(track);
}
}  // namespace

Sprite& addSprite(const std::string& name, float width, float height, int32_t columns, int32_t rows) {
    Sprite& s = SpriteList.emplace_back();
    s.name = name.substr(0, MaxDefinitionNameLength);
    s.width = width;
    s.height = height;
    if (columns >= 1 && rows >= 1) {
        int64_t vertices = int64_t(columns) * rows;
        if (vertices > MaxSpriteGridVertices) {
            std::fprintf(stderr, "sprite \"%s\": a grid of %d x %d vertices is larger than %lld; drawn without grid\n",
                         s.name.c_str(), columns, rows, static_cast<long long>(MaxSpriteGridVertices));
        } else {
            s.gridColumns = columns;
            s.gridRows = rows;
            s.gridColours.assign(size_t(vertices) * 4, 1.0f);
            s.gridTexCoords.assign(size_t(vertices) * 2, 0.0f);
            s.gridOffsets.assign(size_t(vertices), Vec3{});
            s.gridVelocities.assign(size_t(vertices), Vec3{});
        }
    }
    // The centre of the 4:3 frame, no rotation; white corners.
    singleKeyTrack(s.positionTrack, 0.66665f, 0.5f, 0.0f);
    for (KeyTrack& corner : s.cornerColours) singleKeyTrack(corner, 1.0f, 1.0f, 1.0f);
    return s;
}
