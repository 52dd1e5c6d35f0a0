// SCENE3D FUR: fur settings of objects and the snapshot ring of furry soft bodies.
#include <algorithm>

#include "core/rounding.h"
#include "render/fur_history.h"
#include "timeline/scene_commands.h"
#include "timeline/scene_select.h"

void applyFurSettings(Object& o, const FurSettings& f) {
    const int32_t layers = nearest(f.layers);
    // The rounded request is compared, not the clamped value stored: on a soft body
    // asking for more than MaxFlexFurLayers the ring is rebuilt every run.
    if (layers > 1 && f.laxity > 0 && (layers != o.effects.fur.layers || f.laxity != o.effects.fur.laxity)) {
        o.effects.fur.layers = o.effects.flex.on ? std::min(layers, MaxFlexFurLayers) : layers;
        o.effects.fur.laxity = f.laxity;
        if (o.effects.flex.on) rebuildFurHistory(o);
    }
    o.effects.fur.length = f.length;
    o.effects.fur.tipAlpha = f.strength;
    o.effects.fur.displacement = f.gravity * (o.effects.fur.laxity / 60.0f);
}

void sceneFurCommand(EffectCall& call) {
    FurSettings f;
    f.layers = call.number("LAYERS");
    f.length = call.number("LENGTH");
    f.strength = call.number("STRENGTH");
    f.gravity = {call.number("XGRAV"), call.number("YGRAV"), call.number("ZGRAV")};
    f.laxity = call.number("LAXITY");
    forEachObject(call.text("NAME"), call.text("ONAME"), [&](Object& o) { applyFurSettings(o, f); });
}
