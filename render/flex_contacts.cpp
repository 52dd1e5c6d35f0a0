// Contact search and bounce for soft bodies.
#include "render/flex_contacts.h"

#include <algorithm>
#include <cmath>

#include "render/random.h"

namespace {

bool validIndex(const Scene& scene, int32_t i) { return i >= 0 && size_t(i) < scene.objects.size(); }

// A sphere of radius r about p reaches into the open box lo..hi on every axis.
bool sphereInBox(const Vec3& p, float r, const Vec3& lo, const Vec3& hi) {
    // Tests the cube of half-side r around p, not the sphere itself. The bounds are strict, so
    // exactly touching a face does not count.
    return lo.x < p.x + r && p.x - r < hi.x && lo.y < p.y + r && p.y - r < hi.y && lo.z < p.z + r && p.z - r < hi.z;
}

// The intervals are closed, so boxes that only touch still overlap.
bool intervalsOverlap(float aLo, float aHi, float bLo, float bHi) { return aLo <= bHi && bLo <= aHi; }

bool add(ContactTable& t, int32_t point, int32_t otherPoint, int32_t otherObject, const Vec3& normal) {
    // Precondition: count is below MaxFlexContacts. Returning true as the table fills lets every
    // caller stop before a write past its end.
    t.contacts[size_t(t.count)] = Contact{point, otherPoint, otherObject, normal};
    return ++t.count >= MaxFlexContacts;
}

// Per axis: out through the low side, out through the high side, or a small random
// push when the sphere lies within the box on that axis.
float boxNormalAxis(float p, float r, float lo, float hi) {
    // The low side is tested first, so a sphere wider than the box on this axis is pushed towards
    // the low side. The normal is not normalised: a point past the high x side but inside on y and
    // z gives (1, small, small).
    if (p - r < lo) return -1.0f;
    if (p + r > hi) return 1.0f;
    return float(0.05 * runtimeRandomReal() - 0.025);
}

// Returns true once the table is full.
bool boxContacts(const std::vector<Vec3>& points, float r, const Object& other, int32_t c, ContactTable& t) {
    // Corners 0 and 7 serve as the box's low and high corners.
    const Vec3 lo = other.asset.boundingCorners[0], hi = other.asset.boundingCorners[7];
    for (size_t i = 0; i < points.size(); ++i) {
        const Vec3& p = points[i];
        if (!sphereInBox(p, r, lo, hi)) continue;
        const float nx = boxNormalAxis(p.x, r, lo.x, hi.x);
        const float ny = boxNormalAxis(p.y, r, lo.y, hi.y);
        const float nz = boxNormalAxis(p.z, r, lo.z, hi.z);
        // otherPoint -1 marks a box contact, for which respondToContacts bounces no partner point.
        if (add(t, int32_t(i), -1, c, Vec3{nx, ny, nz})) return true;
    }
    return false;
}

// Against another body's points, the body's own, or a collider's vertices pulled in
// by `margin` along their normals. Returns true once the table is full.
bool pointContacts(const std::vector<Vec3>& points, float r, float margin, bool self, const Object& other, int32_t c,
                   ContactTable& t) {
    const bool flexPartner = other.effects.flex.on;
    const size_t partners = flexPartner ? other.derived.flexBody.live.points.size()
                                        : std::min(other.asset.vertices.size(), size_t(std::max(other.asset.vertexCount, 0)));
    // For a collider, the limit is r + 1.666r. With r = 0.3 that is about 0.8, measured from
    // vertices pulled inward by about 0.5. Two soft bodies touch within the sum of their radii.
    const float limit = flexPartner ? r + other.derived.flexBody.radius : r + margin;
    const float limitSquared = limit * limit;
    // For large partners, points whose cube misses the partner's box are skipped without any
    // per-partner test.
    const bool prefilter = partners >= size_t(FlexPrefilterPoints);
    const Vec3 lo = other.asset.boundingCorners[0], hi = other.asset.boundingCorners[7];
    // Against itself, j starts after i, so each pair of points is tested once and the last point
    // has no partner left.
    const size_t last = self && !points.empty() ? points.size() - 1 : points.size();
    for (size_t i = 0; i < last; ++i) {
        const Vec3& p = points[i];
        if (prefilter && !sphereInBox(p, r, lo, hi)) continue;
        for (size_t j = self ? i + 1 : 0; j < partners; ++j) {
            Vec3 q;
            if (flexPartner) {
                q = other.derived.flexBody.live.points[j];
            } else {
                // A vertex without a stored normal is used where it stands.
                const Vec3 n = j < other.asset.vertexNormals.size() ? other.asset.vertexNormals[j] : Vec3{};
                q = other.asset.vertices[j] - n * margin;
            }
            const Vec3 d = p - q;
            const float d2 = vec3LengthSquared(d);
            // A zero distance gives no direction and is skipped; a NaN distance fails the test
            // too.
            if (!(d2 > 0.0f && d2 < limitSquared)) continue;
            // The normal has unit length and points from the partner towards p.
            if (add(t, int32_t(i), int32_t(j), c, d * (1.0f / std::sqrt(d2)))) return true;
        }
    }
    return false;
}

// Pushes point i along n; an immovable body (inverse mass 0) takes no push.
void bounce(FlexBody& body, int32_t i, const Vec3& n) {
    // state holds six floats per point, and only the first three are changed here. An index
    // outside the state is ignored.
    if (body.inverseMass == 0.0f || i < 0 || size_t(i) * 6 + 2 >= body.live.state.size()) return;
    float* v = &body.live.state[size_t(i) * 6];
    const float vn = n.x * v[0] + n.y * v[1] + n.z * v[2];
    const float k = body.bounce;
    // Moving along n (vn >= 0) adds k(k + vn); moving against it adds 2k(k - vn). Example with
    // unit n and k = 0.5: vn = -1 gains 1.5 and ends at 0.5, while vn = 1 gains 0.75 and ends at
    // 1.75.
    const float amount = vn >= 0.0f ? k * (k + vn) : -2.0f * k * (vn - k);
    v[0] += n.x * amount;
    v[1] += n.y * amount;
    v[2] += n.z * amount;
}

}  // namespace

bool collisionCandidates(const Scene& scene, int32_t a, int32_t b) {
    if (!validIndex(scene, a) || !validIndex(scene, b)) return false;
    const Object& oa = scene.objects[size_t(a)];
    const Object& ob = scene.objects[size_t(b)];
    if (oa.effects.flex.noCollision || ob.effects.flex.noCollision || oa.asset.isDummy || ob.asset.isDummy) return false;
    // A body paired with itself passes before the box test, even without bounds.
    if (a == b) return true;
    // An object without vertices has no box to touch.
    if (!oa.asset.hasBounds || !ob.asset.hasBounds) return false;
    const Vec3 aLo = oa.asset.boundingCorners[0], aHi = oa.asset.boundingCorners[7];
    const Vec3 bLo = ob.asset.boundingCorners[0], bHi = ob.asset.boundingCorners[7];
    return intervalsOverlap(aLo.x, aHi.x, bLo.x, bHi.x) && intervalsOverlap(aLo.y, aHi.y, bLo.y, bHi.y) &&
           intervalsOverlap(aLo.z, aHi.z, bLo.z, bHi.z);
}

int32_t findContacts(const Scene& scene, int32_t objectIndex, ContactTable& table) {
    // The count is reset first, so an invalid index returns an empty table.
    table.count = 0;
    if (!validIndex(scene, objectIndex)) return 0;
    const Object& o = scene.objects[size_t(objectIndex)];
    const std::vector<Vec3>& points = o.derived.flexBody.live.points;
    const float r = o.derived.flexBody.radius;
    const float margin = 1.666f * r;
    for (size_t c = 0; c < scene.objects.size(); ++c) {
        if (!collisionCandidates(scene, objectIndex, int32_t(c))) continue;
        const Object& other = scene.objects[c];
        // A soft-body partner is always tested point against point, even with boxCollider set.
        const bool full = !other.effects.flex.on && other.effects.flex.boxCollider
                              ? boxContacts(points, r, other, int32_t(c), table)
                              : pointContacts(points, r, margin, int32_t(c) == objectIndex, other, int32_t(c), table);
        // A full table ends the scan, so objects later in the scene get no contacts this time.
        if (full) break;
    }
    return table.count;
}

void respondToContacts(Scene& scene, int32_t objectIndex, const ContactTable& table) {
    if (!validIndex(scene, objectIndex)) return;
    // Reads at most MaxFlexContacts entries, whatever count says.
    for (int32_t k = 0; k < std::min(table.count, MaxFlexContacts); ++k) {
        const Contact& c = table.contacts[size_t(k)];
        bounce(scene.objects[size_t(objectIndex)].derived.flexBody, c.point, c.normal);
        // Self contacts and box contacts bounce only the body's own point. A soft-body partner's
        // point is bounced along the opposite normal.
        if (c.otherObject == objectIndex || !validIndex(scene, c.otherObject)) continue;
        Object& other = scene.objects[size_t(c.otherObject)];
        if (other.effects.flex.on && c.otherPoint >= 0) bounce(other.derived.flexBody, c.otherPoint, c.normal * -1.0f);
    }
}
