// The bounding-box test of the object renderer: project the eight corners and drop
// the object when all of them lie beyond one side of the view volume.
#include <GL/glu.h>

#include "render/object_derived.h"

bool boxMayBeVisible(Object& o) {
    GLdouble modelview[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const double width = viewport[2], height = viewport[3];
    // Corners beyond the near, left, right, bottom, top and far planes.
    int outside[6] = {};
    double depthProduct = 1.0;
    for (size_t i = 0; i < 8; ++i) {
        const Vec3& c = o.boundingCorners[i];
        GLdouble x = 0, y = 0, z = 0;
        if (gluProject(c.x, c.y, c.z, modelview, projection, viewport, &x, &y, &z) != GL_TRUE) {
            o.cornerScreen[i] = Vec3{};
            for (int& k : outside) ++k;
            continue;
        }
        // gluProject adds the viewport origin; the box is measured from its centre.
        x -= viewport[0];
        y -= viewport[1];
        o.cornerScreen[i] = Vec3{float(x - 0.5 * width), float(y - 0.5 * height), float(z)};
        outside[0] += z < 0.0;
        outside[1] += x < 0.0;
        outside[2] += x >= width;
        outside[3] += y < 0.0;
        outside[4] += y >= height;
        outside[5] += z > 1.0;
        if (z >= 0.0 && z <= 1.0) depthProduct *= z;
    }
    o.screenFactor = float(1.0 - 0.75 * depthProduct);
    for (int k : outside)
        if (k == 8) return false;
    return true;
}
