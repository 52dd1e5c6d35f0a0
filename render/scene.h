// The records of the 3D half: scenes with their objects, cameras, lights and
// particle systems. The model loader (models/) fills geometry and animation, the
// scene sections (scenes/) fill the effect settings and set objects up, the
// timeline changes fields while playing and the renderer draws from them.
// Plain records; every array owns its storage.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "render/draw_items.h"
#include "render/frame_view.h"
#include "render/gl_values.h"
#include "render/hierarchy.h"
#include "render/keytrack.h"
#include "render/scene_limits.h"
#include "render/vecmath.h"

// One edge of a face: `other` is the face across it, or OpenEdgeMark + k when edge k
// of `face` (corner k to corner k + 1) has no neighbour.
struct EdgeEntry {
    uint16_t face = 0;
    uint16_t other = 0;
};

// A soft body's settings from the definition file (FLEX and its collision words),
// in the order FLEX lists its numbers.
struct FlexSettings {
    float stiffness = 0.0f;
    float edgeDamping = 0.0f;
    float bounce = 0.0f;
    float mass = 0.0f;
    float damping = 0.0f;
    float radius = 0.0f;
    float tension = 0.0f;
    int32_t subdivisions = 0;
    Vec3 gravity;
    bool boxCollider = true;  // other bodies meet its box (false: its vertices)
    bool noCollision = false;
    bool on = false;  // FLEX was given
};

// Velocity (3) and force (3) per control point, with the points' positions.
struct FlexState {
    std::vector<float> state;
    std::vector<Vec3> points;
};

// A soft body: the loaded mesh as a control mesh of mass points; the object's own
// arrays hold the rounded mesh rebuilt from it.
struct FlexBody {
    FlexState live;
    std::array<FlexState, 4> stages;  // the integrator's intermediate stages
    std::vector<float> restLength;    // per control edge entry
    float stiffness = 0.0f;
    float edgeDamping = 0.0f;
    float bounce = 0.0f;
    float inverseMass = 0.0f;
    float mass = 0.0f;
    float damping = 0.0f;
    Vec3 gravity;
    float radius = 0.0f;
    float radiusSquared = 0.0f;
    float tension = 0.0f;
    int32_t subdivisions = 0;  // odd
    std::vector<int32_t> controlFaces;  // 3 per face
    std::vector<Vec3> controlNormals;
    std::vector<Vec3> controlFaceNormals;
    std::vector<EdgeEntry> controlEdges;
    // The two shared corners (control point indices) of each control edge entry,
    // found once: the simulation moves the points, so positions cannot find them again.
    std::vector<int32_t> edgeCorners;  // 2 per entry
    // How each control face's three curves meet, found once at set-up like the
    // corners above: curve `first`, curve `b` meeting its start, curve `c` meeting its end.
    struct FaceCurves {
        int32_t first = 0, b = 0, c = 0;
        bool bEndsAtStart = false;  // b meets first's start with its last point
        bool cEndsAtEnd = false;    // c meets first's end with its last point
    };
    std::vector<FaceCurves> faceCurves;
    // Control points that shared a position at set-up, linked in rings; their normals
    // are summed while they still coincide. normalSums is the scratch for that sum.
    std::vector<int32_t> coincidentNext;
    std::vector<Vec3> normalSums;
    int32_t controlPointCount = 0;
    int32_t controlFaceCount = 0;
    int32_t controlEdgeCount = 0;
    // Written by the last flexStep, for inspection: integrations it ran (1..5 per
    // substep), contacts its searches found, whether it gave up and scrambled.
    int32_t stepAttempts = 0;
    int32_t stepContacts = 0;
    bool stepGaveUp = false;
    bool blowUpReported = false;  // a non-finite state has been undone and said once
};

// What the renderer found the last time it drew an object, written by the renderer
// only (a dummy, never drawn, starts invisible); --stats reads it.
struct ObjectFrame {
    bool visible = true;
    float screenFactor = 1.0f;           // 0.25 (far) .. 1 (near)
    std::array<Vec3, 8> cornerScreen{};  // box corners in window space, from the viewport centre
    std::array<bool, MaxSceneLights> lightShadows{};  // light i casts the object's shadow
    std::vector<uint8_t> faceLights;  // per face, bit i: the face looks at light i (lights with a shadow)
    int32_t furHistoryIndex = 0;  // the fur snapshot ring's next slot
    int32_t furShellsDrawn = 0;   // shells the last fur draw drew
    std::vector<Vec3> bumpColours;        // DOT3: the light direction per vertex as a colour
    std::array<float, 2> refractShift{};  // the refraction border in texture coordinates
};

// The loaded asset: the mesh, its animation tracks and its place in the hierarchy, as
// the model loader made them. Set-up may rebuild the arrays (soft bodies round the
// mesh, MORPH merges vertex frames) but nothing writes them while playing.
struct ObjectAsset {
    std::string name;
    bool isDummy = false;
    int32_t vertexCount = 0;
    int32_t faceCount = 0;
    std::vector<Vec3> vertices;
    std::vector<float> texCoords;  // (u, v) per vertex
    int32_t texCoordCount = 0;     // entries the texture coordinate chunk filled, from vertex 0
    std::vector<int32_t> faces;    // a, b, c per face
    std::vector<uint16_t> faceFlags;  // the file's flags per face
    std::vector<Vec3> faceNormals;
    std::vector<Vec3> vertexNormals;
    Matrix4 meshMatrix;
    Matrix4 meshMatrixInverse;
    Vec3 pivot;
    std::array<Vec3, 8> boundingCorners{};
    bool hasBounds = false;  // false for dummies and meshes without vertices
    int32_t parentId = -1;   // the node header's parent index; -1 when no header named it
    std::string parentName;
    KeyTrack positionTrack;
    KeyTrack scaleTrack;
    RotationTrack rotationTrack;
};

// A texture bound for one effect: whether it is on, the texture, its environment.
struct TextureMap {
    bool on = false;
    GlName texture = 0;
    GlEnum env = GlValue::Modulate;
};

struct BlendSettings {
    bool on = false;
    GlEnum src = GlValue::SrcAlpha;
    GlEnum dst = GlValue::One;
};

// SCENE3D OBJCOPY: a grid of copies drawn in place of the object.
struct CopyGrid {
    std::array<float, 3> count{};
    std::array<float, 3> spacing{};
    float textureScale = 0.0f;
};

struct ToonSettings {
    bool on = false;
    GlName ramp = 0;
    GlEnum env = GlValue::Modulate;
    GlEnum blendSrc = GlValue::DstColor;
    GlEnum blendDst = GlValue::SrcColor;
};

struct RefractSettings {
    bool on = false;
    GlName texture = 0;
    GlEnum env = GlValue::Replace;
    float offset = 0.0f;
};

struct FurMapSettings {
    bool on = false;
    GlName texture = 0;
    GlEnum env = GlValue::Modulate;
    int32_t layers = 0;
    float length = 0.0f;
    float tipAlpha = 0.0f;
    float laxity = 0.0f;
    Vec3 displacement;
};

struct BumpSettings {
    bool on = false;
    GlName texture = 0;
    GlEnum env = GlValue::Replace;
    GlName texture2 = 0;
    GlEnum env2 = GlValue::Replace;
    std::vector<uint8_t> picture;  // RGBA
    int32_t pictureWidth = 0;
    int32_t pictureHeight = 0;
};

struct EnvMapSettings {
    bool on = false;
    GlName texture = 0;
    GlEnum env = GlValue::Replace;
    int32_t linear = 0;  // 0: sphere-like non-linear mapping
    std::array<float, 4> planeS{};
    std::array<float, 4> planeT{};
};

struct SilhouetteSettings {
    int32_t width = 0;
    bool smooth = false;
};

// How the object is drawn: written by the scene sections' set-up and by timeline
// commands, read by the renderer.
struct ObjectEffects {
    std::array<float, 10> surface{1, 1, 1, 1, 1, 1, 1, 1, 1, 0.1f};  // ambient, diffuse, specular rgb, shininess
    bool castsShadow = false;
    BlendSettings blend;
    CopyGrid copies;
    TextureMap textureMap{true, 0, GlValue::Modulate};
    TextureMap glossMap;
    EnvMapSettings envMap;
    BumpSettings bump;
    RefractSettings refract;
    ToonSettings toon;
    FurMapSettings fur;
    FlexSettings flex;
    SilhouetteSettings silhouette;
};

// Vertex frames (VERTEXFX, MORPH): copies of positions and normals, one vertex frame
// shown every `step` timeline frames.
struct VertexFrames {
    int32_t count = 0;
    std::vector<std::vector<Vec3>> positions;
    std::vector<std::vector<Vec3>> normals;
    int32_t step = 0;
};

// What the set-up of a finished scene works out from the asset and the effects.
struct ObjectDerived {
    bool frustumTest = false;
    std::vector<EdgeEntry> edges;
    int32_t edgeCount = 0;
    FlexBody flexBody;
    // Fur history of flexible furry objects: a ring of vertex snapshots of its own
    // (vertex frames keep theirs), furHistory.size() snapshots.
    std::vector<std::vector<Vec3>> furHistory;
    std::vector<float> texCoords2;  // bump-mapped objects: second texture coordinates
    std::vector<Vec3> sTangents;
    std::vector<Vec3> tTangents;
};

struct Object {
    ObjectAsset asset;
    ObjectEffects effects;
    VertexFrames frames;
    ObjectDerived derived;
    ObjectFrame lastFrame;
};

struct Camera {
    std::string name;
    Vec3 position;
    Vec3 target;
    float roll = 0.0f;
    float lens = 0.0f;
    float zScale = 1.0f;
    KeyTrack positionTrack;
    KeyTrack targetTrack;
    KeyTrack rollTrack;  // value in x
    KeyTrack fovTrack;   // value in x
};

struct Attractor {
    Vec3 position;
    float strength = 0.0f;
};

struct Light {
    std::string name;
    Vec3 position;
    std::array<float, 3> colour{};
    KeyTrack positionTrack;
    float glowSize = 1.0f;
    float pulseFrequency = 0.0f;
    float pulsePhase = 0.0f;
    float pulseAmplitude = 0.0f;
    Vec3 velocity;
    std::vector<Attractor> attractors;
    GlName streakTexture = 0;
    GlName glowTexture = 0;
    GlEnum streakTextureEnv = GlValue::Modulate;
    GlEnum glowTextureEnv = GlValue::Modulate;
};

struct Particle {
    Vec3 position;
    Vec3 velocity;
    int32_t life = 0;  // frames left
    std::array<float, 3> colour{};
};

struct ParticleSystem {
    std::string name;  // the light's name, or the pattern
    int32_t lifetime = 0;
    int32_t randomLifetime = 0;
    int32_t particleCount = 0;
    std::vector<Attractor> attractors;
    float size = 0.0f;
    float randomPosition = 0.0f;
    float randomVelocity = 0.0f;
    std::vector<Particle> particles;
    Vec3 emitter;
    Vec3 velocity;
    Vec3 gravity;
    std::array<float, 3> colour{};  // negative c: random in [0, -c)
    GlEnum blendSrc = GlValue::SrcAlpha;
    GlEnum blendDst = GlValue::One;
    bool viewTest = false;
    bool enabled = true;
    bool invertGrowth = false;
    bool drawn = false;  // written by the particle drawing: drawn (not disabled or culled) in its scene's last draw
    std::array<Vec3, 8> corners{};
    GlName texture = 0;
    GlEnum textureEnv = GlValue::Modulate;
};

// What the renderer found the last time it drew a scene: the frame view, for
// inspection, and the flares' fading, which carries over from frame to frame.
// Written by the renderer only.
struct SceneFrame {
    bool drawn = false;
    FrameView view;
    std::vector<DrawItem> items;  // the pass's draws, in order
    std::array<float, MaxSceneLights> flareIntensity{1, 1, 1, 1, 1, 1, 1, 1};
};
static_assert(MaxSceneLights == 8, "flareIntensity starts at 1 for every light");

struct Scene {
    std::string name;
    std::vector<Object> objects;
    std::vector<Camera> cameras;
    std::vector<Light> lights;  // at most MaxSceneLights
    std::vector<ParticleSystem> particleSystems;
    std::array<float, 3> ambient{};
    std::array<float, 3> fogColour{};
    float fogDensity = 0.5f;
    float fogStart = 10.0f;
    float fogEnd = 50.0f;
    int32_t activeCamera = 0;
    int32_t keyframeStart = 0;
    int32_t keyframeEnd = 0;
    bool shadow = false;
    bool addShadow = false;
    bool ambientOn = true;
    bool fogOn = false;
    float shadowStrength = 0.5f;
    int32_t terrainIndex = -1;
    SceneHierarchy hierarchy;  // resolved when the scene is finished loading
    SceneFrame lastFrame;
};

// Every scene of the production, in definition order; filled by loading stage 2.
extern std::vector<Scene> SceneList;

// The scene's active camera, or null when its index names none.
const Camera* activeCamera(const Scene& scene);
// The lights in use: the scene's, at most MaxSceneLights.
int32_t sceneLightCount(const Scene& scene);

// The eight corners of a box in the order the renderer reads them: (min x, min y,
// min z), (min x, min y, max z), (max x, min y, min z), ... (max x, max y, max z).
std::array<Vec3, 8> boxCorners(const Vec3& lo, const Vec3& hi);
