// Bend, twist and petal deformations from the rest frame, and the rest frame itself.
#include "render/distort.h"

#include <cmath>
#include <limits>

namespace {
constexpr double Pi = 3.14159265358979323846;

struct D3 {
    double x, y, z;
};

D3 toD(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 toF(const D3& v) { return {float(v.x), float(v.y), float(v.z)}; }

// The rest frame's normals, or null when frame 0 carries none of the right count
// (MORPH keeps positions only).
const std::vector<Vec3>* restNormals(const Object& o) {
    // The vertex normals must match too, because the deformations write them by the rest frame's
    // index.
    if (o.frames.normals.empty() || o.frames.normals[0].size() != o.asset.vertices.size() ||
        o.asset.vertexNormals.size() != o.asset.vertices.size())
        return nullptr;
    return &o.frames.normals[0];
}

// Box corners and, for shadow casters, face normals from the new positions.
void finishDeformation(Object& o) {
    // With no vertices, the old corners are kept.
    if (!o.asset.vertices.empty()) {
        constexpr float Big = std::numeric_limits<float>::max();
        Vec3 lo{Big, Big, Big}, hi{-Big, -Big, -Big};
        for (const Vec3& v : o.asset.vertices) {
            lo = {std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z)};
            hi = {std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z)};
        }
        o.asset.boundingCorners = boxCorners(lo, hi);
    }
    // Face normals are plain cross products, left unnormalised. A face with an index outside the
    // vertices keeps its old normal.
    if (!o.effects.castsShadow) return;
    const size_t n = o.asset.vertices.size();
    const size_t faces = std::min(o.asset.faces.size() / 3, o.asset.faceNormals.size());
    for (size_t f = 0; f < faces; ++f) {
        const int32_t a = o.asset.faces[f * 3], b = o.asset.faces[f * 3 + 1], c = o.asset.faces[f * 3 + 2];
        if (a < 0 || b < 0 || c < 0 || size_t(a) >= n || size_t(b) >= n || size_t(c) >= n) continue;
        const Vec3& c0 = o.asset.vertices[size_t(a)];
        o.asset.faceNormals[f] = vec3Cross(o.asset.vertices[size_t(b)] - c0, o.asset.vertices[size_t(c)] - c0);
    }
}

// The three bend steps with angles taken from the position; the normal goes through
// the same steps with the same angles, as if it were a point.
struct BendAngles {
    double sa, ca, sb, cb, sg, cg;
};

// Each step turns the point about an axis offset by a radius (rc = 1/c and so on), so a straight
// line becomes an arc of that radius. Each angle comes from the point after the previous step.
// With `use`, the stored angles are applied instead, and `angles`, when given, receives them.
D3 bendPoint(const D3& p, double a, double b, double c, double ra, double rb, double rc, BendAngles* angles,
             const BendAngles* use) {
    BendAngles k{};
    if (use) k = *use;
    if (!use) {
        const double alpha = c * p.y;
        k.sa = std::sin(alpha);
        k.ca = std::cos(alpha);
    }
    // For example, with c = 0.5 (rc = 2), the point (0, pi, 0) gets alpha = pi/2 and lands at (0,
    // -2, 2). That is a quarter circle of radius 2, whose arc length is pi.
    const D3 p1{p.x, -k.sa * (p.z - rc), k.ca * (p.z - rc) + rc};
    if (!use) {
        const double beta = b * p1.z;
        k.sb = std::sin(beta);
        k.cb = std::cos(beta);
    }
    const D3 p2{k.cb * (p1.x - rb) + rb, p1.y, -k.sb * (p1.x - rb)};
    if (!use) {
        const double gamma = a * p2.x;
        k.sg = std::sin(gamma);
        k.cg = std::cos(gamma);
    }
    if (angles) *angles = k;
    return {-k.sg * (p2.y - ra), k.cg * (p2.y - ra) + ra, p2.z};
}

// Keeps the radii 1/v finite: 0 becomes 1e-6, a radius of 1e6 that is almost straight. A tiny
// negative value also becomes +1e-6.
double notTiny(float v) { return std::fabs(v) < 0.000001f ? 0.000001 : double(v); }
}  // namespace

void storeRestFrame(Object& o) {
    // An existing frame 0, even an empty-count one, is never overwritten.
    if (o.frames.count > 0 || !o.frames.positions.empty()) return;
    o.frames.positions.push_back(o.asset.vertices);
    o.frames.normals.push_back(o.asset.vertexNormals);
    o.frames.count = 1;
}

bool hasUsableRestFrame(const Object& o) {
    // frames.count alone is not enough, because the positions array could still be empty or of
    // another vertex count.
    return o.frames.count > 0 && !o.frames.positions.empty() && !o.asset.vertices.empty() &&
           o.frames.positions[0].size() == o.asset.vertices.size();
}

bool canDistort(const Object& o) { return !o.asset.isDummy && o.lastFrame.visible && hasUsableRestFrame(o); }

void restoreRestFrame(Object& o) {
    if (!hasUsableRestFrame(o)) return;
    // The normals are restored only when restNormals accepts them; otherwise the deformed normals
    // stay.
    o.asset.vertices = o.frames.positions[0];
    if (const std::vector<Vec3>* n = restNormals(o)) o.asset.vertexNormals = *n;
    finishDeformation(o);
}

void bendObject(Object& o, float a, float b, float c) {
    if (!canDistort(o)) return;
    // Curvatures near zero are raised to 1e-6 before the radii are taken, so a zero argument
    // divides safely.
    const double da = notTiny(a), db = notTiny(b), dc = notTiny(c);
    const double ra = 1.0 / da, rb = 1.0 / db, rc = 1.0 / dc;
    const std::vector<Vec3>& rest = o.frames.positions[0];
    const std::vector<Vec3>* normals = restNormals(o);
    const D3 pivot = toD(o.asset.pivot);
    for (size_t i = 0; i < rest.size(); ++i) {
        // The pivot is added before bending and taken off after, so the bend centres move with it.
        const D3 p{rest[i].x + pivot.x, rest[i].y + pivot.y, rest[i].z + pivot.z};
        BendAngles k;
        const D3 q = bendPoint(p, da, db, dc, ra, rb, rc, &k, nullptr);
        o.asset.vertices[i] = toF({q.x - pivot.x, q.y - pivot.y, q.z - pivot.z});
        if (normals) {
            const D3 n = toD((*normals)[i]);
            const D3 n3 = bendPoint(n, da, db, dc, ra, rb, rc, nullptr, &k);
            // The bent normal is averaged with the rest one. It is not renormalised.
            o.asset.vertexNormals[i] = toF({(n.x + n3.x) * 0.5, (n.y + n3.y) * 0.5, (n.z + n3.z) * 0.5});
        }
    }
    finishDeformation(o);
}

void twistObject(Object& o, float t1, float t2, float t3, float k1, float k2, float k3) {
    if (!canDistort(o)) return;
    const std::vector<Vec3>& rest = o.frames.positions[0];
    const std::vector<Vec3>* normals = restNormals(o);
    const D3 pivot = toD(o.asset.pivot);
    for (size_t i = 0; i < rest.size(); ++i) {
        const D3 p{rest[i].x + pivot.x, rest[i].y + pivot.y, rest[i].z + pivot.z};
        // Each axis grows by the factors of the other two. For example, k1 = 0.5 and |x| = 2 give
        // fx = 2, which doubles y and z but not x.
        const double fx = 1.0 + k1 * std::fabs(p.x), fy = 1.0 + k2 * std::fabs(p.y), fz = 1.0 + k3 * std::fabs(p.z);
        D3 q{p.x * fz * fy, p.y * fx * fz, p.z * fx * fy};
        D3 n{};
        if (normals) {
            const Vec3& rn = (*normals)[i];
            // The normal takes the same per-axis factors as its position.
            n = {rn.x * fz * fy, rn.y * fz * fx, rn.z * fx * fy};
        }
        // About z by t3 per unit of z.
        const double az = t3 * q.z, sz = std::sin(az), cz = std::cos(az);
        // Each rotation angle uses the coordinate left by the previous step, so the order z, y, x
        // changes the result.
        q = {q.x * cz - q.y * sz, q.x * sz + q.y * cz, q.z};
        n = {n.x * cz - n.y * sz, n.x * sz + n.y * cz, n.z};
        // About y by t2 per unit of y.
        const double ay = t2 * q.y, sy = std::sin(ay), cy = std::cos(ay);
        q = {q.x * cy + q.z * sy, q.y, -q.x * sy + q.z * cy};
        n = {n.x * cy + n.z * sy, n.y, -n.x * sy + n.z * cy};
        // About x by t1 per unit of x.
        const double ax = t1 * q.x, sx = std::sin(ax), cx = std::cos(ax);
        q = {q.x, q.y * cx - q.z * sx, q.y * sx + q.z * cx};
        n = {n.x, n.y * cx - n.z * sx, n.y * sx + n.z * cx};
        o.asset.vertices[i] = toF({q.x - pivot.x, q.y - pivot.y, q.z - pivot.z});
        if (normals) o.asset.vertexNormals[i] = toF(n);
    }
    finishDeformation(o);
}

void scaleByAngles(Object& o, float q1, float q2, float q3, float k1, float k2, float k3, float amount) {
    if (!canDistort(o)) return;
    const std::vector<Vec3>& rest = o.frames.positions[0];
    const D3 pivot = toD(o.asset.pivot);
    for (size_t i = 0; i < rest.size(); ++i) {
        const D3 p{rest[i].x + pivot.x, rest[i].y + pivot.y, rest[i].z + pivot.z};
        // Each cosine lies in -1..1, so s runs from 1 (all cosines 1) to 1 + 6 x amount, which is
        // 2.8 at 0.3. atan2 of two zeros gives 0, so a point on an axis still gets a defined
        // angle.
        const double s = double(amount) * (3.0 - std::cos(k3 * std::atan2(p.x, p.y) + q1) -
                                           std::cos(k2 * std::atan2(p.x, p.z) + q2) -
                                           std::cos(k1 * std::atan2(p.y, p.z) + q3)) +
                         1.0;
        // Scaling acts on the pivot-shifted point, so the pivot offset itself is scaled too.
        o.asset.vertices[i] = toF({p.x * s - pivot.x, p.y * s - pivot.y, p.z * s - pivot.z});
    }
    finishDeformation(o);
}

void distortObject(Object& o, int32_t style, int32_t t, float ax, float ay, float az, float sx, float sy, float sz) {
    // The rest frame is stored before any style runs, so even the first call has frame 0 to deform
    // from or restore.
    storeRestFrame(o);
    // AZ drives the second value and AY the third; SY and SZ stay in place.
    const double a1 = t * Pi * ax, a2 = t * Pi * az, a3 = t * Pi * ay;
    switch (style) {
        case -1: restoreRestFrame(o); break;
        case 0:
            // The frequencies swing around 1 with sx..sz, at a tenth of each angle's rate.
            scaleByAngles(o, float(a1), float(a2), float(a3), float(1.0 + sx * std::sin(0.1 * a1)),
                          float(1.0 + sy * std::sin(0.1 * a2)), float(1.0 + sz * std::sin(0.1 * a3)), 0.3f);
            break;
        case 1:
            // The twist rates follow sine and the bulges follow (cos + 1) / 2, so at t = 0 there
            // is no twist and the bulge equals sx..sz.
            twistObject(o, float(sx * Pi * std::sin(a1)), float(sy * Pi * std::sin(a2)), float(sz * Pi * std::sin(a3)),
                        float(0.5 * sx * (std::cos(a1) + 1.0)), float(0.5 * sy * (std::cos(a2) + 1.0)),
                        float(0.5 * sz * (std::cos(a3) + 1.0)));
            break;
        case 2:
            // At t = 0 every curvature is 0, which notTiny turns into an almost straight bend.
            bendObject(o, float(sx * std::sin(a1)), float(sy * std::sin(a2)), float(sz * std::sin(a3)));
            break;
        // Unknown styles leave the mesh as the last call left it.
        default: break;
    }
}
