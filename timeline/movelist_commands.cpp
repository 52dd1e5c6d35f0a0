// The MOVELIST commands and the upload of a move list's picture into its texture.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/clock.h"
#include "core/graphics.h"
#include "timeline/movelist_effects.h"

namespace {
// Calls fn for every move list whose name contains `name` (an empty name selects none).
template <typename Fn>
void forEachMoveList(const std::string& name, Fn fn) {
    if (name.empty()) return;
    for (MoveList& list : MoveListTable)
        if (list.name.find(name) != std::string::npos) fn(list);
}

const MoveList* findMoveListExact(const std::string& name) {
    for (const MoveList& list : MoveListTable)
        if (list.name == name) return &list;
    return nullptr;
}
}  // namespace

int32_t moveListWarpFactor(int32_t localTime, float speed) {
    return nearest((std::sin(localTime * std::numbers::pi * speed) + 1.0) * 16383.5);
}

void uploadPicture(const MoveList& list) {
    if (list.texture == 0 || list.frontImage.size() != size_t(list.width) * list.height) return;
    GLint w = GLint(list.width), h = GLint(list.height);
    if (GlCaps.maxTextureSize > 0) {
        w = std::min<GLint>(w, GlCaps.maxTextureSize);
        h = std::min<GLint>(h, GlCaps.maxTextureSize);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, GLuint(list.texture));
    // A texture smaller than the picture takes its top-left part instead of refusing all.
    GLint textureWidth = 0, textureHeight = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &textureWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &textureHeight);
    w = std::min(w, textureWidth);
    h = std::min(h, textureHeight);
    if (w <= 0 || h <= 0) return;
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(list.width));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, list.frontImage.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void moveListRenderCommand(EffectCall& call) {
    const std::string name = call.text("NAME"), name2 = call.text("NAME2");
    const int32_t f = moveListWarpFactor(call.localTime, call.number("SPEED"));
    forEachMoveList(name, [&](MoveList& list) {
        if (name2 == name) {
            warpPicture(list, list.nextMoveTable, f);
        } else if (const MoveList* other = findMoveListExact(name2)) {
            // A list of another size has no entry for every pixel: warpPicture leaves the picture as it is.
            warpPicture(list, other->moveTable, f);
        }
        uploadPicture(list);
    });
}

void moveListRefreshCommand(EffectCall& call) {
    const float amount = call.number("AMOUNT"), scaling = call.number("SCALING"), rotation = call.number("ROT");
    const bool mode = call.flag("MODE");
    forEachMoveList(call.text("NAME"), [&](MoveList& list) {
        int32_t count = nearest(double(list.width) * list.height * amount);
        rebuildMoveTable(list, count, rotation, scaling, mode);
    });
}

void moveListRender2PicCommand(EffectCall& call) {
    const int32_t amount = call.integer("AMOUNT"), style = call.integer("STYLE");
    const float speed = call.number("SPEED");
    forEachMoveList(call.text("NAME"),
                    [&](MoveList& list) { paintPicture(list, call.localTime, style, amount, speed, call.spectrum); });
}
