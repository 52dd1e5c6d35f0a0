// One quad over the whole viewport, drawn with the current colour and state; the
// projection and model-view matrices are kept.
#pragma once

void drawScreenQuad();
