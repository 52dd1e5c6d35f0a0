// The back end of the scene pass: one item at a time into OpenGL.
#include "render/draw_items.h"

#include <GL/gl.h>

#include "render/object_renderer.h"
#include "render/scene.h"

// A tiled item's texture matrix is set before the draw and reset to identity after it, so the next
// item is not drawn with it. The push and pop leave the caller's modelview as it was.
void drawItem(Object& o, const FrameView& view, const DrawItem& item) {
    if (item.tiled) {
        glMatrixMode(GL_TEXTURE);
        glLoadMatrixf(item.textureMatrix.m);
        glMatrixMode(GL_MODELVIEW);
    }
    glPushMatrix();
    glLoadMatrixf(item.modelview.m);
    drawObject(o, view, item);
    glPopMatrix();
    if (item.tiled) {
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
    }
}

void emitDrawItem(std::vector<DrawItem>& items, Object& object, const FrameView& view, DrawItem item,
                  const GlState& state) {
    item.state = state;
    items.push_back(item);
    // Draws from the stored copy, which carries the state just recorded.
    drawItem(object, view, items.back());
}
