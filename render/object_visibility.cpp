// The bounding-box test of the object renderer: project the eight corners and drop
// the object when all of them lie beyond one side of the view volume.
#include "render/object_derived.h"

bool boxMayBeVisible(Object& o, const Matrix4& modelview, const FrameView& view) {
    const ProjectedBox box = projectBox(o.asset.boundingCorners, modelview, view);
    o.lastFrame.cornerScreen = box.corners;
    o.lastFrame.screenFactor = float(1.0 - 0.75 * box.depthProduct);
    return box.mayBeVisible;
}
