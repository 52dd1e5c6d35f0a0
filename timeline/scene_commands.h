// The SCENE3D commands: drawing scenes through the scene pass and retuning what it
// draws (fog, active camera, lights, particle systems, fur, object copies and
// distortions). Drawing itself is the renderer's; the records are render/scene.h's.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "render/scene.h"
#include "timeline/effect_call.h"

// Selection. NAME: every scene whose name contains it. ONAME, LNAME, PNAME: every
// object, light or particle system whose upper-case name contains the text. CNAME:
// the first camera whose upper-case name equals it. An empty text selects nothing.
bool nameContains(std::string_view name, std::string_view text);
bool upperNameContains(std::string_view name, std::string_view text);
bool upperNameEquals(std::string_view name, std::string_view text);
// Index of the first camera whose upper-case name equals `text`, or -1.
int32_t findCameraByName(const Scene& scene, std::string_view text);

// Writes on standard error, once per effect and `subject` (an object or particle
// system: the commands run every frame), that the effect's request was held:
// "timeline: track 3, effect 1 SCENE3D OBJCOPY: TEXT".
void reportHeldOnce(const EffectCall& call, const std::string& subject, const std::string& text);

// RENDER for one NAME: calls `draw` on every scene whose name contains it, in table
// order, except the scenes a terrain record owns (their indices in `terrainScenes`).
using SceneDrawFn = void (*)(Scene& scene, int32_t frame, int32_t previousFrame);
void renderMatchingScenes(std::string_view name, int32_t frame, int32_t previousFrame,
                          std::span<const int32_t> terrainScenes, SceneDrawFn draw);

// The values of one PARSYS effect.
struct ParticleSettings {
    float amount = 0, lifetime = 0, randomLifetime = 0, randomPosition = 0, randomVelocity = 0;
    bool invertGrowth = false, enabled = false;
    float size = 0;
    float r = 0, g = 0, b = 0;
    Vec3 position, velocity, gravity;
    int32_t blendFunction = -1;  // 0..4 as GL STATE BLENDFUNC; others keep the factors
    // The most particles the system may have: what its scene has left of
    // MaxSceneParticles (render/frame_budget.h), at most MaxSystemParticles.
    int32_t mostParticles = MaxSystemParticles;
};
// Applies PARSYS to one system: a disabled system keeps everything else; a new
// amount (held to 0..mostParticles) keeps the first particles and seeds the new ones
// from the run-time generator.
void applyParticleSettings(ParticleSystem& system, const ParticleSettings& settings);

// The values of one FUR effect.
struct FurSettings {
    float layers = 0, length = 0, strength = 0, laxity = 0;
    Vec3 gravity;
};
// Applies FUR to one object: new layers or laxity (layers above 1, laxity above 0)
// are stored, at most MaxFlexFurLayers on a soft body, whose snapshot ring is then
// rebuilt; length, tip alpha and displacement are always set.
void applyFurSettings(Object& object, const FurSettings& settings);

// The command handlers.
void sceneRenderCommand(EffectCall& call);
void sceneFogCommand(EffectCall& call);
void sceneCamCommand(EffectCall& call);
void sceneLightCommand(EffectCall& call);
void sceneParSysCommand(EffectCall& call);
void sceneObjCommand(EffectCall& call);
void sceneFurCommand(EffectCall& call);
void sceneObjCopyCommand(EffectCall& call);
void sceneObjDistortCommand(EffectCall& call);
