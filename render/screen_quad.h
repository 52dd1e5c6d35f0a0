// One quad over the whole viewport, drawn with the current colour and state; the
// projection and model-view matrices are kept.
#pragma once

void drawScreenQuad();

// Projection and model-view pushed and set so the viewport spans 0..1 in x and y
// (model-view current afterwards); popScreenSpace restores both and leaves the
// model-view matrix current.
void pushScreenSpace();
void popScreenSpace();
