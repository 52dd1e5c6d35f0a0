// The bounding-box test of the object renderer: project the eight corners and drop
// the object when all of them lie beyond one side of the view volume.
#include "render/object_derived.h"

bool boxMayBeVisible(Object& o, const Matrix4& modelview, const FrameView& view) {
    const Viewport& vp = view.viewport;
    const double width = vp.width, height = vp.height;
    // Corners beyond the near, left, right, bottom, top and far planes.
    int outside[6] = {};
    double depthProduct = 1.0;
    for (size_t i = 0; i < 8; ++i) {
        const Vec3& c = o.boundingCorners[i];
        double x = 0, y = 0, z = 0;
        if (!projectToWindow(c, modelview, view.projection, vp, x, y, z)) {
            o.lastFrame.cornerScreen[i] = Vec3{};
            for (int& k : outside) ++k;
            continue;
        }
        // gluProject adds the viewport origin; the box is measured from its centre.
        x -= vp.x;
        y -= vp.y;
        o.lastFrame.cornerScreen[i] = Vec3{float(x - 0.5 * width), float(y - 0.5 * height), float(z)};
        outside[0] += z < 0.0;
        outside[1] += x < 0.0;
        outside[2] += x >= width;
        outside[3] += y < 0.0;
        outside[4] += y >= height;
        outside[5] += z > 1.0;
        if (z >= 0.0 && z <= 1.0) depthProduct *= z;
    }
    o.lastFrame.screenFactor = float(1.0 - 0.75 * depthProduct);
    for (int k : outside)
        if (k == 8) return false;
    return true;
}
