// Soft-body mesh preparation and the per-frame rebuild of the rounded mesh.
#include "render/flex_mesh.h"

#include <algorithm>
#include <cmath>

namespace {

// Frame of a curve's last key. The middle key sits at half of it, and the n points of a curve are
// sampled at j times this over n - 1.
constexpr int32_t CurveEndFrame = 1000000;

// Fallback normal for a face whose cross product is exactly zero, and for a point whose summed
// normals are zero.
const Vec3 Diagonal{DiagonalNormal, DiagonalNormal, DiagonalNormal};

// Exact comparison: only a vector with all three components zero counts, not a merely tiny one.
bool isZero(const Vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// The two corners of face a that coincide with corners of face b: the first of
// corners 0..1 that matches, then the first after it.
bool sharedCorners(const Vec3* p, const int32_t* a, const int32_t* b, int32_t& i1, int32_t& i2) {
    // Whether corner k of face a sits on any corner of face b, as sameVertex judges it over the
    // positions p.
    auto matches = [&](int k) {
        return sameVertex(p, a[k], b[0]) || sameVertex(p, a[k], b[1]) || sameVertex(p, a[k], b[2]);
    };
    int k1 = -1;
    for (int k = 0; k < 2 && k1 < 0; ++k)
        if (matches(k)) k1 = k;
    // With neither corner 0 nor corner 1 matching, only corner 2 is left, which is too few for a
    // shared edge. Example: a = {5, 7, 9} with 7 and 9 on b gives k1 = 1, then k = 2 matches, so
    // i1 = 7 and i2 = 9, both indices of face a.
    if (k1 < 0) return false;
    for (int k = k1 + 1; k < 3; ++k)
        if (matches(k)) {
            i1 = a[k1];
            i2 = a[k];
            return true;
        }
    return false;
}

// Everything the rounded mesh needs from the control mesh, found before the object
// changes: corners per edge entry and the curves of each face.
struct FlexTopology {
    // Two vertex indices per edge entry, taken from the entry's first face: the start and the end
    // of that edge's curve.
    std::vector<int32_t> edgeCorners;
    // One entry per control face, naming its three curves and how they meet.
    std::vector<FlexBody::FaceCurves> faceCurves;
};

// Writes only into t and never into the object, so prepareFlex can give up on any failure with the
// object untouched.
FlexStatus findTopology(const Object& o, FlexTopology& t) {
    const int32_t faceCount = o.asset.faceCount;
    const Vec3* p = o.asset.vertices.data();
    if (faceCount <= 0 || o.derived.edges.empty()) return FlexStatus::NoEdgeList;
    std::vector<int32_t> uses(size_t(faceCount), 0);
    for (const EdgeEntry& e : o.derived.edges) {
        // An `other` at or above OpenEdgeMark marks an edge with no face across it.
        if (e.other >= OpenEdgeMark) return FlexStatus::OpenMesh;
        // Indices past the face count would overrun uses below, so they fail here first.
        if (e.face >= faceCount || e.other >= faceCount) return FlexStatus::NotManifold;
        ++uses[e.face];
        ++uses[e.other];
    }
    // In a closed triangle mesh where each edge joins two faces, every face appears in exactly
    // three entries. Any other count is reported as not manifold.
    for (int32_t u : uses)
        if (u != 3) return FlexStatus::NotManifold;

    const size_t edgeCount = o.derived.edges.size();
    t.edgeCorners.assign(edgeCount * 2, 0);
    // Three curve slots per face. uses is reset and reused as the fill count, and the check above
    // keeps it at three per face, so the slots stay in 0..2.
    std::vector<int32_t> curves(size_t(faceCount) * 3);
    std::fill(uses.begin(), uses.end(), 0);
    for (size_t e = 0; e < edgeCount; ++e) {
        const EdgeEntry& entry = o.derived.edges[e];
        // Corners come from entry.face, so a curve's start and end are vertex indices of that
        // face, even when the curve is read for the other face.
        if (!sharedCorners(p, &o.asset.faces[size_t(entry.face) * 3], &o.asset.faces[size_t(entry.other) * 3],
                           t.edgeCorners[2 * e], t.edgeCorners[2 * e + 1]))
            return FlexStatus::Degenerate;
        // Each edge becomes a curve of both faces it joins.
        curves[size_t(entry.face) * 3 + size_t(uses[entry.face]++)] = int32_t(e);
        curves[size_t(entry.other) * 3 + size_t(uses[entry.other]++)] = int32_t(e);
    }

    // Which curve meets the first curve's start and which its end, by the corners'
    // positions as they are now.
    t.faceCurves.assign(size_t(faceCount), {});
    for (int32_t f = 0; f < faceCount; ++f) {
        const int32_t* c = &curves[size_t(f) * 3];
        auto startOf = [&](int32_t curve) { return t.edgeCorners[2 * size_t(curve)]; };
        auto endOf = [&](int32_t curve) { return t.edgeCorners[2 * size_t(curve) + 1]; };
        // Searches the face's other curves, c[1] then c[2], for an endpoint at the same position
        // as point. atEnd tells whether the match was that curve's end.
        auto meet = [&](int32_t point, int32_t& found, bool& atEnd) {
            for (int j = 1; j <= 2; ++j) {
                if (sameVertex(p, point, startOf(c[j]))) {
                    found = j;
                    atEnd = false;
                    return true;
                }
                if (sameVertex(p, point, endOf(c[j]))) {
                    found = j;
                    atEnd = true;
                    return true;
                }
            }
            return false;
        };
        int32_t jb = 0, jc = 0;
        bool bAtEnd = false, cAtEnd = false;
        // The three curves cannot close into a triangle if no curve meets one end of the first
        // curve, or if one curve meets both of its ends.
        if (!meet(startOf(c[0]), jb, bAtEnd) || !meet(endOf(c[0]), jc, cAtEnd) || jb == jc)
            return FlexStatus::Degenerate;
        // The far ends of b and c must meet too: the third corner.
        int32_t bFar = bAtEnd ? startOf(c[jb]) : endOf(c[jb]);
        int32_t cFar = cAtEnd ? startOf(c[jc]) : endOf(c[jc]);
        if (!sameVertex(p, bFar, cFar)) return FlexStatus::Degenerate;
        // The fourth and fifth fields get bAtEnd and cAtEnd. They are true where b meets the first
        // curve's start, or c meets its end, with its own end.
        t.faceCurves[size_t(f)] = {c[0], c[jb], c[jc], bAtEnd, cAtEnd};
    }
    return FlexStatus::Ready;
}

// Rings of control points at one position (each point links to the next of its ring).
std::vector<int32_t> coincidentRings(const std::vector<Vec3>& points) {
    const int32_t n = int32_t(points.size());
    std::vector<int32_t> order(points.size());
    for (int32_t i = 0; i < n; ++i) order[size_t(i)] = i;
    // Lexicographic order on x, then y, then z, so equal positions end up next to each other.
    auto less = [&](int32_t a, int32_t b) {
        const Vec3 &p = points[size_t(a)], &q = points[size_t(b)];
        if (p.x != q.x) return p.x < q.x;
        if (p.y != q.y) return p.y < q.y;
        return p.z < q.z;
    };
    // NaN positions compare unordered and would upset the sort; they coincide with nothing.
    auto nan = [&](int32_t i) {
        const Vec3& p = points[size_t(i)];
        return std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z);
    };
    // Indices of non-NaN points come first, in their old order. Only that front part is sorted.
    auto firstNan = std::stable_partition(order.begin(), order.end(), [&](int32_t i) { return !nan(i); });
    std::stable_sort(order.begin(), firstNan, less);
    std::vector<int32_t> next(points.size());
    // Every point starts as a ring of one that links to itself.
    for (int32_t i = 0; i < n; ++i) next[size_t(i)] = i;
    size_t runStart = 0;
    const size_t valid = size_t(firstNan - order.begin());
    // i runs up to valid inclusive, so the last run is closed too. Points from firstNan on keep
    // their self-links.
    for (size_t i = 1; i <= valid; ++i) {
        // A run grows while vec3Equal holds against the run's first point.
        if (i < valid && vec3Equal(points[size_t(order[i])], points[size_t(order[runStart])])) continue;
        // Links each point of the run to the next one, and the last back to the first. Example:
        // points 0 and 2 at (1,0,0) and point 1 at (0,0,0) give order 1, 0, 2, so next is {2, 1,
        // 0}.
        for (size_t k = runStart; k < i; ++k) next[size_t(order[k])] = order[k + 1 < i ? k + 1 : runStart];
        runStart = i;
    }
    return next;
}

// Texture coordinate c of a vertex, or 0 when the array is too short, as it is for a mesh without
// texture coordinates.
float uvAt(const std::vector<float>& uv, int32_t vertex, int c) {
    size_t i = size_t(vertex) * 2 + size_t(c);
    return i < uv.size() ? uv[i] : 0.0f;
}

}  // namespace

const char* flexStatusText(FlexStatus status) {
    switch (status) {
        case FlexStatus::Ready: return "is a soft body";
        case FlexStatus::Dummy: return "is a keyframer dummy without a mesh";
        case FlexStatus::NoEdgeList: return "has no faces or no edge list";
        case FlexStatus::OpenMesh: return "has open edges (a soft body needs a closed mesh)";
        case FlexStatus::NotManifold: return "has faces without exactly three neighbours";
        case FlexStatus::Degenerate: return "has faces whose edges do not meet at three corners";
    }
    // Reached only for a value outside the listed enumerators.
    return "";
}

int32_t flexCurvePoints(int32_t subdivisions) {
    int32_t n = std::clamp(subdivisions, MinFlexSubdivisions, MaxFlexSubdivisions);
    // An odd count puts one sample exactly on the middle key. With n = 5, sample 2 lands on frame
    // 2 × 1000000 / 4 = CurveEndFrame / 2. An even 4 becomes 5, while 7 stays 7.
    return n % 2 == 0 ? n + 1 : n;
}

FlexStatus prepareFlex(Object& o, const FlexSettings& settings) {
    if (o.asset.isDummy) return FlexStatus::Dummy;
    FlexTopology topology;
    // The topology is found while the object is still unchanged, so a failure returns before
    // anything is overwritten.
    FlexStatus status = findTopology(o, topology);
    if (status != FlexStatus::Ready) return status;

    FlexBody& b = o.derived.flexBody;
    const int32_t points = o.asset.vertexCount;
    const int32_t faces = o.asset.faceCount;
    const int32_t edges = int32_t(o.derived.edges.size());
    b.live.points.assign(o.asset.vertices.begin(), o.asset.vertices.begin() + points);
    b.controlNormals.assign(size_t(points), Vec3{});
    b.controlFaces.assign(o.asset.faces.begin(), o.asset.faces.begin() + size_t(faces) * 3);
    b.controlFaceNormals.assign(size_t(faces), Vec3{});
    // The edge list now belongs to the body. clear() puts the moved-from vector into a defined
    // empty state, and the zeroed count matches it.
    b.controlEdges = std::move(o.derived.edges);
    o.derived.edges.clear();
    o.derived.edgeCount = 0;
    b.edgeCorners = std::move(topology.edgeCorners);
    b.faceCurves = std::move(topology.faceCurves);
    // Rings come from the rest positions, so split vertices are grouped once, here.
    b.coincidentNext = coincidentRings(b.live.points);
    b.normalSums.assign(size_t(points), Vec3{});
    // Six floats per point: velocity in 0..2 and force in 3..5, all zero at rest.
    b.live.state.assign(size_t(points) * 6, 0.0f);
    b.restLength.assign(size_t(edges), 0.0f);
    b.controlPointCount = points;
    b.controlFaceCount = faces;
    b.controlEdgeCount = edges;
    // Moved out before texCoords is reassigned for the rounded mesh, which is then filled from it
    // below.
    std::vector<float> controlUv = std::move(o.asset.texCoords);

    const int32_t n = flexCurvePoints(settings.subdivisions);
    b.subdivisions = n;
    // Radius and tension are set before the calls below, because those calls read them.
    b.radius = settings.radius;
    b.radiusSquared = settings.radius * settings.radius;
    b.tension = settings.tension;
    // n vertices per edge curve, and 3n - 5 triangles per control face: one in the middle and n -
    // 2 around each of the three corners. With n = 5 that is 1 + 3 × 3 = 10 = 3 × 5 - 5.
    o.asset.vertexCount = n * edges;
    o.asset.faceCount = (3 * n - 5) * faces;
    o.asset.vertices.assign(size_t(o.asset.vertexCount), Vec3{});
    o.asset.texCoords.assign(size_t(o.asset.vertexCount) * 2, 0.0f);
    o.asset.vertexNormals.assign(size_t(o.asset.vertexCount), Vec3{});
    o.asset.faces.assign(size_t(o.asset.faceCount) * 3, 0);
    o.asset.faceNormals.assign(size_t(o.asset.faceCount), Vec3{});
    o.asset.faceFlags.assign(size_t(o.asset.faceCount), 0);

    // The box needs the live points and the radius. The rebuild needs the control normals, and
    // bodyComplete must already see every array at its final size.
    flexBoundingBox(o);
    computeControlNormals(o);
    rebuildFlexMesh(o);

    // Stages are the integrator's scratch states. They are sized like the live state so that
    // bodyReady in flex_step accepts the body.
    for (FlexState& stage : b.stages) {
        stage.state.assign(size_t(points) * 6, 0.0f);
        stage.points.assign(size_t(points), Vec3{});
    }
    b.stiffness = settings.stiffness;
    b.edgeDamping = settings.edgeDamping;
    b.bounce = 0.3333f * settings.bounce;
    b.damping = settings.damping;
    b.gravity = settings.gravity;
    // A mass of zero or below gives zero inverse mass and zero weight, so forces never change the
    // velocities.
    if (settings.mass > 0.0f) {
        b.mass = settings.mass;
        b.inverseMass = 1.0f / settings.mass;
    } else {
        b.mass = 0.0f;
        b.inverseMass = 0.0f;
    }
    o.effects.flex.boxCollider = false;

    for (int32_t e = 0; e < edges; ++e) {
        int32_t i1 = b.edgeCorners[2 * size_t(e)], i2 = b.edgeCorners[2 * size_t(e) + 1];
        // Springs rest at the edge lengths of the loaded mesh.
        b.restLength[size_t(e)] = vec3Length(b.live.points[size_t(i1)] - b.live.points[size_t(i2)]);
        // The curve's texture coordinates run from one corner's to the other's and never change.
        for (int32_t j = 0; j < n; ++j) {
            // t runs from 0 to 1 along the curve. With n = 5, point 2 gets t = 0.5, the mean of
            // the two corners' coordinates.
            float t = float(j) / float(n - 1);
            float* uv = &o.asset.texCoords[(size_t(e) * size_t(n) + size_t(j)) * 2];
            uv[0] = uvAt(controlUv, i1, 0) * (1 - t) + uvAt(controlUv, i2, 0) * t;
            uv[1] = uvAt(controlUv, i1, 1) * (1 - t) + uvAt(controlUv, i2, 1) * t;
        }
    }
    return FlexStatus::Ready;
}

namespace {
// A body whose arrays do not match its counts was not made by prepareFlex: leave it.
bool bodyComplete(const Object& o) {
    const FlexBody& b = o.derived.flexBody;
    const size_t points = size_t(b.controlPointCount), faces = size_t(b.controlFaceCount);
    const size_t edges = size_t(b.controlEdgeCount);
    // Sizes are compared with the counts the body records. The last term ties the face normals to
    // the face list.
    return b.live.points.size() == points && b.controlNormals.size() == points && b.normalSums.size() == points &&
           b.coincidentNext.size() == points && b.controlFaces.size() == faces * 3 &&
           b.controlFaceNormals.size() == faces && b.faceCurves.size() == faces && b.edgeCorners.size() == edges * 2 &&
           o.asset.vertices.size() == edges * size_t(b.subdivisions) &&
           o.asset.faces.size() == faces * size_t(3 * b.subdivisions - 5) * 3 && o.asset.faceNormals.size() * 3 == o.asset.faces.size();
}
}  // namespace

void computeControlNormals(Object& o) {
    if (!bodyComplete(o)) return;
    FlexBody& b = o.derived.flexBody;
    const std::vector<Vec3>& p = b.live.points;
    std::vector<Vec3>& sums = b.normalSums;
    std::fill(sums.begin(), sums.end(), Vec3{});
    for (int32_t f = 0; f < b.controlFaceCount; ++f) {
        const int32_t* c = &b.controlFaces[size_t(f) * 3];
        // The unnormalised cross product is twice the face's area, so larger faces weigh more in
        // the point sums, which are added before normalising.
        Vec3 n = vec3Cross(p[size_t(c[1])] - p[size_t(c[0])], p[size_t(c[2])] - p[size_t(c[0])]);
        if (isZero(n)) n = Diagonal;
        for (int k = 0; k < 3; ++k) sums[size_t(c[k])] = sums[size_t(c[k])] + n;
        vec3Normalize(n);
        b.controlFaceNormals[size_t(f)] = n;
    }
    // Split vertices share one smooth normal while they share a position.
    for (int32_t i = 0; i < b.controlPointCount; ++i) {
        Vec3 sum = sums[size_t(i)];
        // Walks the point's ring and adds the sums only of members still equal in position. Once
        // the points of a seam drift apart, each keeps its own normal.
        for (int32_t j = b.coincidentNext[size_t(i)]; j != i; j = b.coincidentNext[size_t(j)])
            if (vec3Equal(p[size_t(i)], p[size_t(j)])) sum = sum + sums[size_t(j)];
        if (isZero(sum)) sum = Diagonal;
        else vec3Normalize(sum);
        b.controlNormals[size_t(i)] = sum;
    }
}

void rebuildFlexMesh(Object& o) {
    FlexBody& b = o.derived.flexBody;
    const int32_t n = b.subdivisions;
    // Returns without touching the mesh for fewer than MinFlexSubdivisions points, for no edges,
    // or for arrays not sized by prepareFlex.
    if (n < MinFlexSubdivisions || b.controlEdgeCount == 0 || !bodyComplete(o)) return;
    const std::vector<Vec3>& p = b.live.points;
    const std::vector<Vec3>& normal = b.controlNormals;
    // One track serves every curve; its three key slots are made once.
    static KeyTrack track = [] {
        KeyTrack t;
        trackInit(t, 3);
        return t;
    }();

    for (int32_t e = 0; e < b.controlEdgeCount; ++e) {
        const int32_t i1 = b.edgeCorners[2 * size_t(e)], i2 = b.edgeCorners[2 * size_t(e) + 1];
        // Curve ends are the corners pushed out by the radius along their smooth normals.
        const Vec3 p1 = p[size_t(i1)] + normal[size_t(i1)] * b.radius;
        const Vec3 p2 = p[size_t(i2)] + normal[size_t(i2)] * b.radius;
        // 0.15 of the pushed ends plus 0.35 of the corners is the edge's midpoint plus 0.3 of the
        // mean offset. With both normals equal to N, the middle key sits 0.3 radius out along N.
        const Vec3 mid = (p1 + p2) * 0.15f + (p[size_t(i1)] + p[size_t(i2)]) * 0.35f;
        track.count = 0;
        trackAddKey(track, 0, 0.0f, p1.x, p1.y, p1.z);
        trackAddKey(track, CurveEndFrame / 2, 0.5f, mid.x, mid.y, mid.z);
        trackAddKey(track, CurveEndFrame, 0.0f, p2.x, p2.y, p2.z);
        // Tangents are derived for all three keys first; the two end tangents are then
        // overwritten, and the middle key keeps its derived one.
        trackDeriveTangents(track);
        // The ends leave along the reflected normals, so the curve bulges outwards.
        const Vec3 r1 = vec3Reflect(normal[size_t(i1)], p1 - mid);
        const Vec3 r2 = vec3Reflect(normal[size_t(i2)], p2 - mid);
        // tension scales how strongly the ends leave along the reflected directions.
        track.keys[0].tangent = (mid - (p1 + r1)) * b.tension;
        track.keys[2].tangent = ((p2 + r2) - mid) * b.tension;
        for (int32_t j = 0; j < n; ++j)
            trackEvaluate(track, int32_t(int64_t(j) * CurveEndFrame / (n - 1)), o.asset.vertices[size_t(e) * size_t(n) + size_t(j)]);
    }

    // h is the index of every curve's middle point: 2 for n = 5.
    const int32_t h = n / 2;
    int32_t face = 0;
    // Writes triangles and their normals in order. The count reaches exactly 3n - 5 per control
    // face, as prepareFlex sized the arrays.
    auto emit = [&](int32_t a, int32_t bb, int32_t c, const Vec3& fn) {
        int32_t* f = &o.asset.faces[size_t(face) * 3];
        f[0] = a;
        f[1] = bb;
        f[2] = c;
        o.asset.faceNormals[size_t(face)] = fn;
        ++face;
    };
    // A curve seen from one of its ends: point m steps from that end.
    struct Side {
        int32_t base;
        bool fromEnd;
    };
    // Example with n = 5: counted from the end, m = 0 is base + 4 and m = 1 is base + 3.
    auto at = [&](const Side& s, int32_t m) { return s.base + (s.fromEnd ? n - 1 - m : m); };
    auto pos = [&](int32_t v) { return o.asset.vertices[size_t(v)]; };

    for (int32_t f = 0; f < b.controlFaceCount; ++f) {
        const FlexBody::FaceCurves& fc = b.faceCurves[size_t(f)];
        const Vec3& fn = b.controlFaceNormals[size_t(f)];
        const int32_t first = fc.first * n, curveB = fc.b * n, curveC = fc.c * n;
        // The middle points of the face's three curves.
        const int32_t m0 = first + h, mb = curveB + h, mc = curveC + h;
        Vec3 nc = vec3Cross(pos(mb) - pos(m0), pos(mc) - pos(m0));
        // The middle triangle is wound so that its normal agrees with the control face normal, and
        // the stored normal is flipped to match.
        if (vec3Dot(nc, fn) >= 0) emit(m0, mb, mc, nc);
        else emit(m0, mc, mb, nc * -1.0f);
        // Corner 0: first's start and b; corner 1: first's end and c; corner 2: the far ends of b and c.
        const Side corners[3][2] = {{{first, false}, {curveB, fc.bEndsAtStart}},
                                    {{first, true}, {curveC, fc.cEndsAtEnd}},
                                    {{curveB, !fc.bEndsAtStart}, {curveC, !fc.cEndsAtEnd}}};
        // The middle point of the curve opposite each corner: c for corner 0, b for corner 1, and
        // the first curve for corner 2.
        const int32_t across[3] = {mc, mb, m0};
        for (int k = 0; k < 3; ++k) {
            const Side& x = corners[k][0];
            const Side& y = corners[k][1];
            const Vec3 r = pos(across[k]);
            int32_t xp = x.base + h, yp = y.base + h;
            // Walks both curves from their middle points towards the shared corner. Each step
            // gives a quad of two triangles, and m = 0 gives one triangle, where xn and yn sit at
            // the same corner. With n = 5 that is 2 + 1 triangles.
            for (int32_t m = h - 1; m >= 0; --m) {
                // The normal of the plane through the opposite middle point and the current pair
                // picks the winding. It is stored, unnormalised, for both triangles of the step.
                Vec3 nq = vec3Cross(pos(yp) - r, pos(xp) - r);
                bool facing = vec3Dot(nq, fn) >= 0;
                Vec3 normalOut = facing ? nq : nq * -1.0f;
                int32_t yn = at(y, m), xn = at(x, m);
                if (m == 0) {
                    if (facing) emit(xp, yp, yn, normalOut);
                    else emit(yp, xp, yn, normalOut);
                } else {
                    if (facing) {
                        emit(xp, yp, xn, normalOut);
                        emit(yn, xn, yp, normalOut);
                    } else {
                        emit(yp, xp, yn, normalOut);
                        emit(xn, yn, xp, normalOut);
                    }
                    xp = xn;
                    yp = yn;
                }
            }
        }
    }
    // Vertex normals are summed only after every face normal of the rebuild has been written.
    computeFlexNormals(o);
}

void computeFlexNormals(Object& o) {
    std::fill(o.asset.vertexNormals.begin(), o.asset.vertexNormals.end(), Vec3{});
    // A point on a curve gathers the normals of triangles from both control faces that the curve
    // joins.
    for (int32_t f = 0; f < o.asset.faceCount; ++f) {
        const int32_t* c = &o.asset.faces[size_t(f) * 3];
        for (int k = 0; k < 3; ++k) o.asset.vertexNormals[size_t(c[k])] = o.asset.vertexNormals[size_t(c[k])] + o.asset.faceNormals[size_t(f)];
    }
}

void flexBoundingBox(Object& o) {
    // The bounds start outside any ordinary position. std::min and std::max keep the old bound
    // against a NaN coordinate, so NaN points are ignored.
    Vec3 lo{10000000.0f, 10000000.0f, 10000000.0f}, hi{-10000000.0f, -10000000.0f, -10000000.0f};
    for (const Vec3& q : o.derived.flexBody.live.points) {
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
    }
    const float r = o.derived.flexBody.radius;
    // Widened by the radius because the curve ends sit one radius out along the control normals.
    o.asset.boundingCorners = boxCorners(lo - Vec3{r, r, r}, hi + Vec3{r, r, r});
    o.asset.hasBounds = true;
}
