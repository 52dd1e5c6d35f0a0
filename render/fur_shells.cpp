// Fur shells over rigid objects and soft bodies.
#include "render/fur_shells.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "core/rounding.h"
#include "render/draw_items.h"
#include "render/fur_history.h"
#include "render/object_transform.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

bool isZero(const Vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// Works for negative `i`: wrap(-1, 4) = ((-1 % 4) + 4) % 4 = 3. `size` must be positive.
int32_t wrap(int64_t i, int32_t size) { return int32_t(((i % size) + size) % size); }

// The ring must hold snapshots of the mesh as it is now; a ring left empty or of
// another size (the object changed after it was made) is made afresh.
void ensureRing(Object& o) {
    // Rebuilds when the ring is empty, holds more than MaxVertexFrames snapshots, or any
    // snapshot's vertex count differs from the mesh's. A ring whose length no longer matches
    // furHistorySize passes these checks and is kept.
    bool usable = !o.derived.furHistory.empty() && o.derived.furHistory.size() <= size_t(MaxVertexFrames);
    for (const std::vector<Vec3>& snapshot : o.derived.furHistory) usable = usable && snapshot.size() == o.asset.vertices.size();
    if (!usable) rebuildFurHistory(o);
}

// Writes into existing storage, so `to` must be at least as long as `from`; ensureRing's
// vertex-count check is what ensures this here.
void copyInto(std::vector<Vec3>& to, const std::vector<Vec3>& from) { std::copy(from.begin(), from.end(), to.begin()); }

// Soft bodies are drawn in scene space: bend about the box's top corner, then grow
// about the box's centre.
void flexShellTransform(Matrix4& m, const Object& o, const FurShellLook& look) {
    const Vec3& lo = o.asset.boundingCorners[0];
    const Vec3& hi = o.asset.boundingCorners[7];
    const Vec3& d = look.displacement;
    // A zero displacement is skipped, which also keeps vec3Normalize away from a zero vector.
    // Otherwise the angle is 60 times the displacement's length, and the axis is its direction.
    if (!isZero(d)) {
        Vec3 axis = d;
        const float angle = 60.0f * vec3Length(axis);
        vec3Normalize(axis);
        matrixTranslate(m, hi.x, hi.y, hi.z);
        matrixScale(m, 1.0f + d.x, 1.0f + d.y, 1.0f + d.z);
        matrixRotate(m, angle, axis.x, axis.y, axis.z);
        matrixTranslate(m, -hi.x, -hi.y, -hi.z);
    }
    const Vec3 centre = lo + (hi - lo) * 0.5f;
    // A look.scale of 0.2 grows the shell 1.2 times on every axis about the box centre.
    const float s = 1.0f + look.scale;
    matrixTranslate(m, centre.x, centre.y, centre.z);
    matrixScale(m, s, s, s);
    matrixTranslate(m, -centre.x, -centre.y, -centre.z);
}

}  // namespace

int32_t furShellCount(float screenFactor, int32_t layers) {
    // A screen factor of 0.25 with 20 layers gives 5 shells. Negative layers give 0.
    return std::clamp(nearest(double(screenFactor) * layers), 0, MaxFurShells);
}

FurShellLook furShellLook(const Object& o, int32_t shell, int32_t shells) {
    FurShellLook look;
    // With no shells, the look stays all zero.
    if (shells < 1) return look;
    const float u = float(shell) / float(shells);
    const float v = 1.0f - u;
    // With u = i / shells, grey runs from 0.25 toward 1.0 and alpha from 1 toward tipAlpha. Shell
    // 2 of 4 (u = 0.5) gets grey 0.4375 and alpha 0.25 x (1 - tipAlpha) + tipAlpha.
    look.grey = u * u * 0.75f + 0.25f;
    look.alpha = v * v * (1.0f - o.effects.fur.tipAlpha) + o.effects.fur.tipAlpha;
    look.scale = std::sqrt(u) * o.effects.fur.length;
    look.displacement = o.effects.fur.displacement * u;
    return look;
}

int32_t flexFurDelay(int32_t shell, int32_t shells, int32_t layers, float laxity, int32_t frame) {
    if (shells < 1) return 0;
    const double u = double(shell) / shells;
    // `sway` swings between 0.5 and 1.0 with the frame.
    const double sway = 0.25 * std::sin((double(laxity) * u + frame) * Pi * 0.006) + 0.75;
    // Equals u x layers x laxity / 60 x sway. Shell 4 of 4 with 12 layers at laxity 20 lags 4 x
    // sway, that is 2 to 4 frames.
    return nearest(double(shell) * layers * laxity * sway / (double(shells) * 60.0));
}

int32_t furRingSlot(int32_t writeIndex, int32_t delay, int32_t ringSize) {
    if (ringSize < 1) return 0;
    // Ring of 4, writeIndex 1: a delay of 1 reads slot 0, the snapshot just written; a delay of 4
    // reads wrap(-3, 4) = 1, the oldest.
    return wrap(int64_t(writeIndex) - std::clamp(delay, 1, ringSize), ringSize);
}

int32_t rigidFurFrame(int32_t shell, int32_t shells, float laxity, int32_t frame) {
    if (shells < 1) return frame;
    const double u = double(shell) / shells;
    const double lax = laxity;
    // The two factors span 0.75..1.25 and about 0.67..1.33, so the lag is roughly 0.5 to 1.67
    // times u x laxity. At frame 100 with u = 1 and laxity 10, the shell shows a frame between
    // about 83 and 95.
    const double delay = u * lax * (1.0 + 0.25 * std::sin((lax * u + frame) * Pi * 0.01)) *
                         (1.0 + 0.3333 * std::cos((0.25 * lax * u + frame) * Pi * 0.007));
    return nearest(double(frame) - delay);
}

void drawFurShells(Scene& scene, int32_t objectIndex, const FrameView& view, const LightTable& lights, GlState& gl,
                   std::vector<DrawItem>& items) {
    if (objectIndex < 0 || size_t(objectIndex) >= scene.objects.size()) return;
    Object& o = scene.objects[size_t(objectIndex)];
    if (!o.effects.fur.on || o.asset.isDummy) return;
    const int32_t frame = view.frame;
    const int32_t layers = o.effects.fur.layers;
    // Uses the screen factor stored from an earlier frame.
    const int32_t shells = furShellCount(o.lastFrame.screenFactor, layers);

    // A soft body's shells are drawn from snapshots of its earlier shapes: this
    // frame's goes into the ring first.
    int32_t ringSize = 0;
    if (o.effects.flex.on) {
        ensureRing(o);
        ringSize = int32_t(o.derived.furHistory.size());
        // Wrapping the stored index guards against a ring that was rebuilt smaller. Afterwards the
        // index points at the next slot to write, which is the writeIndex furRingSlot expects.
        const int32_t slot = wrap(o.lastFrame.furHistoryIndex, ringSize);
        copyInto(o.derived.furHistory[size_t(slot)], o.asset.vertices);
        o.lastFrame.furHistoryIndex = (slot + 1) % ringSize;
    }

    // The entry colour is saved here because each shell overwrites it.
    const std::array<float, 4> colour = gl.colour;
    setFog(gl, scene.fogOn);
    setDepthMask(gl, true);
    setCullFace(gl, true);
    // Shells are drawn unlit; lighting comes back only when the view is lit.
    setLighting(gl, false);
    setBlend(gl, true);
    setBlendFunc(gl, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // Shells start at 1, so the object itself (u = 0) is not drawn again, and the last shell gets
    // the full length and tipAlpha.
    for (int32_t i = 1; i <= shells; ++i) {
        const FurShellLook look = furShellLook(o, i, shells);
        setColour(gl, {look.grey, look.grey, look.grey, look.alpha});
        // The shell draws the fur map in place of the texture map.
        DrawItem item;
        item.pass = DrawPass::FurShell;
        item.object = objectIndex;
        item.frame = frame;
        item.modelview = view.view;
        item.lights = lights;
        item.textureOverride = true;
        item.texture = o.effects.fur.texture;
        item.textureEnv = o.effects.fur.env;
        if (o.effects.flex.on) {
            const int32_t delay = flexFurDelay(i, shells, layers, o.effects.fur.laxity, frame);
            item.vertexSnapshot = furRingSlot(o.lastFrame.furHistoryIndex, delay, ringSize);
            // A soft body bends and grows its shell on the view matrix itself, reading its shape
            // from the ring slot.
            flexShellTransform(item.modelview, o, look);
        } else {
            const int32_t then = rigidFurFrame(i, shells, o.effects.fur.laxity, frame);
            // A negative frame means the lag has not yet elapsed: the shell shows frame 0 with no
            // lag offset.
            item.frame = then < 0 ? 0 : then;
            if (then >= 0) {
                // Three quarters of the way from where the object was to where it is,
                // with the pose it had then.
                Vec3 now, before;
                trackEvaluate(o.asset.positionTrack, frame, now);
                trackEvaluate(o.asset.positionTrack, then, before);
                // Now at (10, 0, 0) and then at (6, 0, 0) gives a lag of (3, 0, 0).
                const Vec3 lag = (now - before) * 0.75f;
                matrixTranslate(item.modelview, lag.x, lag.y, lag.z);
            }
            multiplyObjectTransform(item.modelview, scene, view, objectIndex, item.frame, true,
                                    ShellSway{look.displacement, look.scale});
        }
        emitDrawItem(items, o, view, item, gl);
    }

    // Records the count actually drawn, which may be 0.
    o.lastFrame.furShellsDrawn = shells;
    setColour(gl, colour);
    // Lighting is otherwise left off; blending stays on and fog stays as set above.
    if (view.lit) setLighting(gl, true);
}
