// Object set-up of a finished scene, MORPH and vertex frames.
#include "scenes/setup.h"

#include <algorithm>
#include <cstdio>

#include "core/graphics.h"
#include "core/quit_poll.h"
#include "core/rounding.h"
#include "render/edge_list.h"
#include "render/flex_mesh.h"
#include "render/frame_budget.h"
#include "resources/line_messages.h"

namespace {

// The messages of one scene's set-up: "PLACE: scene "S": object "O" TEXT", where
// PLACE is the line that made the scene.
struct Reporter {
    // Both members are references: a Reporter lives only inside finishScene, and the scene and
    // place it names must outlive it.
    const Scene& scene;
    const std::string& place;

    // Object messages become "scene "S": object "O" TEXT", preceded by "PLACE: " when a place is
    // given.
    void operator()(const Object& object, const std::string& text) const {
        say("object " + quotedText(object.asset.name) + " " + text);
    }
    void say(const std::string& text) const {
        // The whole message passes through printableText, so names taken from the model file are
        // printed the same way as the rest of the text.
        const std::string message = printableText("scene " + quotedText(scene.name) + ": " + text);
        if (place.empty()) std::fprintf(stderr, "%s\n", message.c_str());
        else std::fprintf(stderr, "%s: %s\n", place.c_str(), message.c_str());
    }
};

// v > 0 rules out 0 and negatives. v & (v - 1) clears the lowest set bit: 64 & 63 is 0, so 64
// passes; 48 & 47 is 32, so 48 fails.
bool powerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

// With no vertices, lo stays above hi and the box is inverted; morphScene marks such an object as
// having no bounds.
std::array<Vec3, 8> cornersOf(const std::vector<Vec3>& vertices) {
    Vec3 lo{10000000.0f, 10000000.0f, 10000000.0f}, hi{-10000000.0f, -10000000.0f, -10000000.0f};
    for (const Vec3& v : vertices) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    return boxCorners(lo, hi);
}

// Shadows and soft bodies both need the edge list, so a failure turns both off. The message is
// built before the flags are cleared, so it names only the effects that were on; `what` tells
// which mesh failed.
void buildEdges(const Reporter& report, Object& o, const char* what) {
    EdgeListStatus status = buildEdgeList(o);
    if (status == EdgeListStatus::Built) return;
    report(o, std::string(edgeListStatusText(status)) + (o.effects.flex.on ? "; no soft body" : "") +
                         (o.effects.castsShadow ? "; casts no shadow" : "") + what);
    o.effects.flex.on = false;
    o.effects.castsShadow = false;
}

void setUpFlex(const Reporter& report, Object& o) {
    // The simulation gives a soft body its shape; frames of the loaded mesh would
    // not even fit the rounded mesh.
    if (o.frames.count > 0) {
        // Frames are dropped before prepareFlex, so the rounded mesh never meets position arrays
        // sized for the loaded mesh.
        report(o, "is a soft body: its " + std::to_string(o.frames.count) + " vertex frames are dropped");
        o.frames.count = 0;
        o.frames.step = 0;
        o.frames.positions.clear();
        o.frames.normals.clear();
    }
    FlexStatus status = prepareFlex(o, o.effects.flex);
    // On failure the function returns at once: no edges are rebuilt and no fur history is made for
    // a body that is no longer soft.
    if (status != FlexStatus::Ready) {
        report(o, std::string(flexStatusText(status)) + "; FLEX is turned off");
        o.effects.flex.on = false;
        return;
    }
    // The rounded mesh replaces the one finishScene built edges for, so a shadow caster needs its
    // edges built again.
    if (o.effects.castsShadow) buildEdges(report, o, " (rounded soft-body mesh)");
    if (o.effects.fur.on) {
        // Layers are capped before rebuildFurHistory, which sizes the history from this count.
        o.effects.fur.layers = std::min(o.effects.fur.layers, MaxFlexFurLayers);
        rebuildFurHistory(o);
    }
}

// BUMPMAP checks its picture against its texture; a later BUMPMAP without a
// picture may have changed the texture since.
void checkBumpPicture(const Reporter& report, Object& o, TextureSizeFn textureSize) {
    if (o.effects.bump.picture.empty()) return;
    const std::string problem = bumpPictureProblem(o.effects.bump.pictureWidth, o.effects.bump.pictureHeight, o.effects.bump.texture, textureSize);
    if (problem.empty()) return;
    report.say("object " + quotedText(o.asset.name) + ": " + problem);
    // Clearing the picture and its sizes means the bump texture is no longer animated; the bump
    // map itself stays on.
    o.effects.bump.picture.clear();
    o.effects.bump.pictureWidth = o.effects.bump.pictureHeight = 0;
}

// COPY held each grid with the faces of the loaded mesh; a soft body's rounded
// mesh has more.
void holdCopyGrids(Scene& scene, const Reporter& report) {
    // polygons is a running scene total. For each soft body, its grid is taken out at the current
    // face count, which is the rounded mesh's. The grid may then be held, and the total is rebuilt
    // from the new copy count. Example: total 1000 with a grid of 400 gives others 600; if the
    // grid is held to 300, the next soft body sees 900.
    int64_t polygons = sceneCopyPolygons(scene);
    for (Object& o : scene.objects) {
        if (!o.effects.flex.on) continue;
        const int64_t others = polygons - copyGridPolygons(o.effects.copies.count, o.asset.faceCount);
        const std::string held = holdObjectCopyGrid(o, others);
        if (!held.empty()) report.say("soft body " + held);
        polygons = others + copyGridPolygons(o.effects.copies.count, o.asset.faceCount);
    }
}

void setUpBump(Object& o) {
    const size_t n = o.asset.vertices.size();
    // Every bump object gets n pairs of second texture coordinates, zero by default. With
    // refraction on DOT3 hardware, the first coordinates are copied in, up to the shorter of the
    // two arrays.
    o.derived.texCoords2.assign(n * 2, 0.0f);
    if (o.effects.refract.on && GlCaps.dot3)
        std::copy_n(o.asset.texCoords.begin(), std::min(o.asset.texCoords.size(), o.derived.texCoords2.size()), o.derived.texCoords2.begin());
    // Tangent arrays are always sized to the vertex count, even when left zero for dummies or
    // DOT3.
    o.derived.sTangents.assign(n, Vec3{});
    o.derived.tTangents.assign(n, Vec3{});
    // Embossing shifts the bump image along tangents; DOT3 hardware needs none.
    if (o.asset.isDummy || GlCaps.dot3) return;
    // s is the normal crossed with the unit diagonal (1,1,1)/√3, and t is the normal crossed with
    // s. This gives two directions across the surface. The loop also stops at the normal count, so
    // missing normals leave zero tangents.
    Vec3 d{1.0f, 1.0f, 1.0f};
    vec3Normalize(d);
    for (size_t i = 0; i < n && i < o.asset.vertexNormals.size(); ++i) {
        Vec3 s = vec3Cross(o.asset.vertexNormals[i], d);
        vec3Normalize(s);
        Vec3 t = vec3Cross(o.asset.vertexNormals[i], s);
        vec3Normalize(t);
        o.derived.sTangents[i] = s;
        o.derived.tTangents[i] = t;
    }
}

}  // namespace

// Texture 0 is answered without touching GL.
bool glTextureSize(GLuint texture, int32_t& width, int32_t& height) {
    if (texture == 0) return false;
    GLint bound = 0;
    // The caller's bound texture is saved and rebound afterwards, so asking for the size changes
    // no GL binding.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    width = w;
    height = h;
    return w > 0 && h > 0;
}

// The checks run in order and only the first problem is reported. Sides are checked first (300 x
// 256 fails here), then a missing texture (0), then the fit. The fit is checked only when both
// texture sides are known (> 0), so -1 skips it: 2048 x 2048 into 256 x 256 fails, but into -1 x
// -1 it passes.
std::string bumpPictureProblem(int32_t width, int32_t height, int32_t textureWidth, int32_t textureHeight) {
    const std::string picture = "bump picture of " + std::to_string(width) + " x " + std::to_string(height);
    std::string problem;
    if (!powerOfTwo(width) || !powerOfTwo(height))
        problem = picture + " has sides that are not powers of two";
    else if (textureWidth == 0 || textureHeight == 0)
        problem = picture + " has no bump texture to go into";
    else if (textureWidth > 0 && textureHeight > 0 && (width > textureWidth || height > textureHeight))
        problem = picture + " is larger than the bump texture (" + std::to_string(textureWidth) + " x " +
                  std::to_string(textureHeight) + ")";
    return problem.empty() ? problem : problem + "; it is not animated";
}

std::string bumpPictureProblem(int32_t width, int32_t height, GLuint texture, TextureSizeFn textureSize) {
    int32_t w = 0, h = 0;
    // A missing function, a failed query or a non-positive side all become 0, so this overload
    // reports "no bump texture" rather than judging the sides alone as -1 would.
    if (!textureSize || !textureSize(texture, w, h) || w <= 0 || h <= 0) w = h = 0;
    return bumpPictureProblem(width, height, w, h);
}

void finishScene(Scene& scene, TextureSizeFn textureSize, const std::string& place) {
    const Reporter report{scene, place};
    for (Object& o : scene.objects) {
        // pollQuit runs once per object, because set-up of a large scene can take a while.
        pollQuit();
        // Dummies are never tested against the view frustum.
        o.derived.frustumTest = !o.asset.isDummy;
        // A dummy's FLEX is turned off first, so the edge list below is built only if the dummy
        // casts a shadow.
        if (o.effects.flex.on && o.asset.isDummy) {
            report(o, std::string(flexStatusText(FlexStatus::Dummy)) + "; FLEX is turned off");
            o.effects.flex.on = false;
        }
        if (o.effects.castsShadow || o.effects.flex.on) buildEdges(report, o, "");
        // flex.on is tested again because buildEdges may have turned it off.
        if (o.effects.flex.on) setUpFlex(report, o);
        if (o.effects.bump.on) {
            // The picture is checked against the texture as it stands once the whole scene is
            // read.
            checkBumpPicture(report, o, textureSize);
            setUpBump(o);
        }
    }
    // Copy grids are held after the loop, once every soft body has its rounded mesh and final face
    // count.
    holdCopyGrids(scene, report);
    scene.hierarchy = resolveHierarchy(scene.objects);
    // Each object whose parent link was cut to break a cycle is reported by its own name, together
    // with the parent it lost.
    for (const int32_t i : scene.hierarchy.loopsCut)
        report(scene.objects[size_t(i)], "closes a loop of parents; it is placed without its parent " +
                                             quotedText(scene.objects[size_t(i)].asset.parentName));
}

bool addVertexFrames(Object& o, int32_t n) {
    if (n <= 0) return true;
    // The sum is taken in 64 bits, so a huge n cannot wrap past the limit check.
    if (int64_t(o.frames.count) + n > MaxVertexFrames) return false;
    for (int32_t i = 0; i < n; ++i) {
        o.frames.positions.push_back(o.asset.vertices);
        o.frames.normals.push_back(o.asset.vertexNormals);
    }
    o.frames.count += n;
    return true;
}

void morphScene(Scene& scene, const Vec3& scale, int32_t framesPerVertexFrame, const std::string& place) {
    const std::string where = place.empty() ? "" : place + ": ";
    std::vector<Object>& objects = scene.objects;
    // With fewer than two objects there is nothing to fold.
    if (objects.size() <= 1) return;
    Object& first = objects[0];
    // Every key shape becomes a frame of object 0's vertex count: check before changing anything.
    int32_t frames = first.frames.count + 1;
    for (size_t i = 1; i < objects.size(); ++i) {
        if (objects[i].asset.isDummy) continue;
        ++frames;
        if (objects[i].asset.vertices.size() != first.asset.vertices.size()) {
            std::fprintf(stderr,
                         "%sscene \"%s\": MORPH refused: shape \"%s\" has %zu vertices, \"%s\" has %zu; every shape "
                         "needs the same vertices in the same order\n",
                         where.c_str(), scene.name.c_str(), objects[i].asset.name.c_str(), objects[i].asset.vertices.size(),
                         first.asset.name.c_str(), first.asset.vertices.size());
            return;
        }
    }
    if (frames > MaxVertexFrames) {
        std::fprintf(stderr, "%sscene \"%s\": MORPH refused: %d vertex frames, an object holds at most %d\n",
                     where.c_str(), scene.name.c_str(), frames, MaxVertexFrames);
        return;
    }

    first.frames.step = framesPerVertexFrame;
    for (size_t i = 0; i < objects.size(); ++i) {
        Object& o = objects[i];
        if (o.asset.isDummy) continue;
        // Each non-dummy shape is moved by its pivot, then scaled.
        for (Vec3& v : o.asset.vertices)
            v = {(v.x + o.asset.pivot.x) * scale.x, (v.y + o.asset.pivot.y) * scale.y, (v.z + o.asset.pivot.z) * scale.z};
        o.asset.boundingCorners = cornersOf(o.asset.vertices);
        o.asset.hasBounds = !o.asset.vertices.empty();
        // Object 0's box grows to enclose each later shape, so its box covers every frame it will
        // play. Corners 0 and 7 are taken as the low and high corners.
        if (i > 0) {
            const Vec3 &a0 = first.asset.boundingCorners[0], &a7 = first.asset.boundingCorners[7];
            const Vec3 &b0 = o.asset.boundingCorners[0], &b7 = o.asset.boundingCorners[7];
            first.asset.boundingCorners = boxCorners({std::min(a0.x, b0.x), std::min(a0.y, b0.y), std::min(a0.z, b0.z)},
                                               {std::max(a7.x, b7.x), std::max(a7.y, b7.y), std::max(a7.z, b7.z)});
            first.asset.hasBounds = true;
        }
    }
    // The pivot is already in the vertices, so it is zeroed to avoid applying it twice.
    first.asset.pivot = {0.0f, 0.0f, 0.0f};
    // Object 0 keeps its vertices and appends a copy as its frame. Later shapes are moved out,
    // because their objects are discarded.
    first.frames.positions.push_back(first.asset.vertices);
    first.frames.count += 1;
    for (size_t i = 1; i < objects.size(); ++i) {
        if (objects[i].asset.isDummy) continue;
        first.frames.positions.push_back(std::move(objects[i].asset.vertices));
        first.frames.count += 1;
    }
    // Every object but object 0 goes, dummies included.
    objects.resize(1);
}
