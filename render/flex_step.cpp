// Soft-body integration: forces, the integrators, retries on contact, and the
// recovery from a state that has blown up.
#include "render/flex_step.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "render/flex_contacts.h"
#include "render/flex_mesh.h"
#include "render/random.h"

namespace {

FlexState& stageOf(FlexBody& b, int32_t stage) { return stage <= 0 ? b.live : b.stages[size_t(stage - 1)]; }

Vec3 velocity(const FlexState& s, size_t i) { return {s.state[i * 6], s.state[i * 6 + 1], s.state[i * 6 + 2]}; }
Vec3 force(const FlexState& s, size_t i) { return {s.state[i * 6 + 3], s.state[i * 6 + 4], s.state[i * 6 + 5]}; }
void setVelocity(FlexState& s, size_t i, const Vec3& v) {
    s.state[i * 6] = v.x;
    s.state[i * 6 + 1] = v.y;
    s.state[i * 6 + 2] = v.z;
}
void setForce(FlexState& s, size_t i, const Vec3& f) {
    s.state[i * 6 + 3] = f.x;
    s.state[i * 6 + 4] = f.y;
    s.state[i * 6 + 5] = f.z;
}

// Every array sized for the control points, as prepareFlex leaves them.
bool bodyReady(const FlexBody& b) {
    const size_t n = size_t(b.controlPointCount);
    if (n == 0 || b.live.points.size() != n || b.live.state.size() != n * 6) return false;
    for (const FlexState& s : b.stages)
        if (s.points.size() != n || s.state.size() != n * 6) return false;
    const size_t edges = b.edgeCorners.size() / 2;
    if (b.restLength.size() < edges) return false;
    for (int32_t corner : b.edgeCorners)
        if (corner < 0 || size_t(corner) >= n) return false;
    return true;
}

// Stage `to` := stage 0 + delta, positions and velocities alike.
void addDelta(FlexBody& b, const FlexState& delta, FlexState& to) {
    const FlexState& s0 = b.live;
    for (size_t i = 0; i < s0.points.size(); ++i) {
        to.points[i] = s0.points[i] + delta.points[i];
        setVelocity(to, i, velocity(s0, i) + velocity(delta, i));
    }
}

// delta := (h x velocity, h x force / mass) of stage `from`.
void derivative(const FlexBody& b, const FlexState& from, float h, FlexState& delta) {
    for (size_t i = 0; i < from.points.size(); ++i) {
        delta.points[i] = velocity(from, i) * h;
        setVelocity(delta, i, force(from, i) * (h * b.inverseMass));
    }
}

void rungeKutta(FlexBody& b, float h) {
    FlexState& s0 = b.live;
    FlexState& s1 = b.stages[0];
    FlexState& d1 = b.stages[1];
    FlexState& d2 = b.stages[2];
    FlexState& d3 = b.stages[3];
    const float half = h * 0.5f;
    computeForces(b, 0);
    derivative(b, s0, half, d1);
    addDelta(b, d1, s1);
    computeForces(b, 1);
    derivative(b, s1, half, d2);
    addDelta(b, d2, s1);
    computeForces(b, 1);
    derivative(b, s1, h, d3);
    addDelta(b, d3, s1);
    computeForces(b, 1);
    // The classic weights h/6 (k1 + 2 k2 + 2 k3 + k4); d1 and d2 hold half steps,
    // so they count twice.
    for (size_t i = 0; i < s0.points.size(); ++i) {
        const Vec3 kx = velocity(s1, i) * h;
        const Vec3 kv = force(s1, i) * (h * b.inverseMass);
        s0.points[i] = s0.points[i] + (kx + (d1.points[i] + d2.points[i] * 2.0f + d3.points[i]) * 2.0f) * 0.16666667f;
        setVelocity(s0, i,
                    velocity(s0, i) +
                        (kv + (velocity(d1, i) + velocity(d2, i) * 2.0f + velocity(d3, i)) * 2.0f) * 0.16666667f);
    }
}

void integrate(FlexBody& b, int32_t method, float h) {
    switch (method) {
        case FlexEuler:
            computeForces(b, 0);
            eulerStage(b, 0, 0, h);
            break;
        case FlexMidpoint:
            computeForces(b, 0);
            eulerStage(b, 0, 1, h * 0.5f);
            computeForces(b, 1);
            eulerStage(b, 1, 0, h);
            break;
        default: rungeKutta(b, h); break;
    }
}

bool allFinite(const FlexState& s) {
    for (float v : s.state)
        if (!std::isfinite(v)) return false;
    for (const Vec3& p : s.points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    return true;
}

// Three fresh random numbers per point stir the velocities of a body that could
// not get free, so that the next frame tries a different path.
void scramble(FlexBody& b) {
    for (size_t i = 0; i < b.live.points.size(); ++i) {
        Vec3 v = velocity(b.live, i);
        const float r1 = float(runtimeRandomReal() - 0.5);
        const float r2 = float(runtimeRandomReal() - 0.5);
        const float r3 = float(runtimeRandomReal() - 0.5);
        v.x += v.y * r1;
        v.y += v.z * r2;
        v.z += v.x * r3;
        setVelocity(b.live, i, v);
    }
}

// The stepping body's copy before each attempt; only valid during one step.
FlexState Backup;

// Calls f once per ring of control points that shared a position at set-up (split
// vertices), with the ring's lowest index.
template <typename F>
void forEachRing(const FlexBody& b, F f) {
    if (b.coincidentNext.size() != b.live.points.size()) return;
    for (size_t i = 0; i < b.coincidentNext.size(); ++i) {
        size_t k = size_t(b.coincidentNext[i]);
        if (k == i) continue;
        bool lowest = true;
        for (; k != i && lowest; k = size_t(b.coincidentNext[k])) lowest = k > i;
        if (lowest) f(i);
    }
}

// A mesh split at its seams has several control points per corner, and each edge's
// spring holds only the corners of one of its faces: each point of a corner gets
// the spring forces of all, so that the corner moves as one.
void shareAmongCoincident(const FlexBody& b, FlexState& s) {
    forEachRing(b, [&](size_t first) {
        Vec3 sum{};
        size_t k = first;
        do {
            sum = sum + force(s, k);
            k = size_t(b.coincidentNext[k]);
        } while (k != first);
        do {
            setForce(s, k, sum);
            k = size_t(b.coincidentNext[k]);
        } while (k != first);
    });
}

// Bounces reach single points; the corners they belong to follow them as one.
void weldTouched(Scene& scene, int32_t objectIndex, const ContactTable& contacts) {
    weldVelocities(scene.objects[size_t(objectIndex)].derived.flexBody);
    for (int32_t k = 0; k < contacts.count; ++k) {
        const int32_t other = contacts.contacts[size_t(k)].otherObject;
        if (other == objectIndex || other < 0 || size_t(other) >= scene.objects.size()) continue;
        Object& o = scene.objects[size_t(other)];
        if (o.effects.flex.on && (k == 0 || contacts.contacts[size_t(k - 1)].otherObject != other)) weldVelocities(o.derived.flexBody);
    }
}

}  // namespace

void computeForces(FlexBody& b, int32_t stage) {
    FlexState& s = stageOf(b, stage);
    for (size_t i = 0; i < s.points.size(); ++i) setForce(s, i, Vec3{});
    const size_t edges = b.edgeCorners.size() / 2;
    for (size_t e = 0; e < edges; ++e) {
        const size_t i1 = size_t(b.edgeCorners[2 * e]), i2 = size_t(b.edgeCorners[2 * e + 1]);
        const Vec3 d = s.points[i1] - s.points[i2];
        const float length = vec3Length(d);
        if (!(length > 0.0f)) continue;
        const Vec3 dv = velocity(s, i1) - velocity(s, i2);
        const float f = -((length - b.restLength[e]) * b.stiffness + vec3Dot(d, dv) * b.edgeDamping) / length;
        setForce(s, i1, force(s, i1) + d * f);
        setForce(s, i2, force(s, i2) - d * f);
    }
    shareAmongCoincident(b, s);
    const Vec3 weight = b.gravity * b.mass;
    for (size_t i = 0; i < s.points.size(); ++i) setForce(s, i, force(s, i) + weight - velocity(s, i) * b.damping);
}

void weldVelocities(FlexBody& b) {
    FlexState& s = b.live;
    forEachRing(b, [&](size_t first) {
        Vec3 sum{};
        int32_t members = 0;
        size_t k = first;
        do {
            sum = sum + velocity(s, k);
            ++members;
            k = size_t(b.coincidentNext[k]);
        } while (k != first);
        const Vec3 mean = sum * (1.0f / float(members));
        do {
            setVelocity(s, k, mean);
            k = size_t(b.coincidentNext[k]);
        } while (k != first);
    });
}

void eulerStage(FlexBody& b, int32_t fromStage, int32_t toStage, float h) {
    const FlexState& s0 = b.live;
    const FlexState& from = stageOf(b, fromStage);
    FlexState& to = stageOf(b, toStage);
    for (size_t i = 0; i < s0.points.size(); ++i) {
        const Vec3 v = velocity(s0, i) + force(from, i) * (h * b.inverseMass);
        const Vec3 p = s0.points[i] + velocity(from, i) * h;
        setVelocity(to, i, v);
        to.points[i] = p;
    }
}

void flexStep(Scene& scene, int32_t objectIndex, int32_t substeps, float timeStep, int32_t method) {
    if (objectIndex < 0 || size_t(objectIndex) >= scene.objects.size()) return;
    Object& o = scene.objects[size_t(objectIndex)];
    if (!o.effects.flex.on || o.asset.isDummy) return;
    FlexBody& b = o.derived.flexBody;
    if (!bodyReady(b)) return;
    b.stepAttempts = 0;
    b.stepContacts = 0;
    b.stepGaveUp = false;
    ContactTable contacts;
    for (int32_t step = 0; step < substeps; ++step) {
        Backup = b.live;
        for (int32_t attempts = 0;;) {
            integrate(b, method, timeStep);
            ++b.stepAttempts;
            if (!allFinite(b.live)) {
                // Springs too stiff for their masses: stop the body where it last was.
                b.live.points = Backup.points;
                std::fill(b.live.state.begin(), b.live.state.end(), 0.0f);
                flexBoundingBox(o);
                if (!b.blowUpReported)
                    std::fprintf(stderr,
                                 "scene \"%s\": soft body \"%s\" reached infinite or undefined values (springs too "
                                 "stiff for its mass?); it is held at its last positions\n",
                                 scene.name.c_str(), o.asset.name.c_str());
                b.blowUpReported = true;
                return;
            }
            flexBoundingBox(o);
            const int32_t found = findContacts(scene, objectIndex, contacts);
            b.stepContacts += found;
            if (found == 0) break;
            b.live = Backup;
            respondToContacts(scene, objectIndex, contacts);
            weldTouched(scene, objectIndex, contacts);
            if (++attempts < MaxFlexAttempts) {
                Backup = b.live;
                continue;
            }
            scramble(b);
            weldVelocities(b);
            // The box follows the positions kept, not those of the attempt given up.
            flexBoundingBox(o);
            b.stepGaveUp = true;
            return;
        }
    }
}
