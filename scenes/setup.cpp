// Object set-up of a finished scene, MORPH and vertex frames.
#include "scenes/setup.h"

#include <algorithm>
#include <cstdio>

#include "core/graphics.h"
#include "core/rounding.h"
#include "render/edge_list.h"
#include "render/flex_mesh.h"

namespace {

void report(const Scene& scene, const Object& object, const std::string& text) {
    std::fprintf(stderr, "scene \"%s\": object \"%s\" %s\n", scene.name.c_str(), object.name.c_str(), text.c_str());
}

bool powerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

std::array<Vec3, 8> cornersOf(const std::vector<Vec3>& vertices) {
    Vec3 lo{10000000.0f, 10000000.0f, 10000000.0f}, hi{-10000000.0f, -10000000.0f, -10000000.0f};
    for (const Vec3& v : vertices) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    return boxCorners(lo, hi);
}

void buildEdges(const Scene& scene, Object& o, const char* what) {
    EdgeListStatus status = buildEdgeList(o);
    if (status == EdgeListStatus::Built) return;
    report(scene, o, std::string(edgeListStatusText(status)) + (o.flex ? "; no soft body" : "") +
                         (o.castsShadow ? "; casts no shadow" : "") + what);
    o.flex = false;
    o.castsShadow = false;
}

void setUpFlex(const Scene& scene, Object& o) {
    // The simulation gives a soft body its shape; frames of the loaded mesh would
    // not even fit the rounded mesh.
    if (o.frameCount > 0) {
        report(scene, o, "is a soft body: its " + std::to_string(o.frameCount) + " vertex frames are dropped");
        o.frameCount = 0;
        o.framesPerVertexFrame = 0;
        o.vertexFrames.clear();
        o.normalFrames.clear();
    }
    FlexStatus status = prepareFlex(o, o.flexSettings);
    if (status != FlexStatus::Ready) {
        report(scene, o, std::string(flexStatusText(status)) + "; FLEX is turned off");
        o.flex = false;
        return;
    }
    if (o.castsShadow) buildEdges(scene, o, " (rounded soft-body mesh)");
    if (o.furMapped) {
        o.furLayers = std::min(o.furLayers, MaxFlexFurLayers);
        rebuildFurHistory(o);
    }
}

// The animated bump picture is uploaded into the bump texture every frame: its
// sides must be powers of two and fit that texture.
void checkBumpPicture(const Scene& scene, Object& o, TextureSizeFn textureSize) {
    if (o.bumpPicture.empty()) return;
    int32_t w = 0, h = 0;
    std::string problem;
    if (!powerOfTwo(o.bumpPictureWidth) || !powerOfTwo(o.bumpPictureHeight))
        problem = "sides are not powers of two";
    else if (!textureSize || !textureSize(o.bumpTexture, w, h))
        problem = "bump texture is missing";
    else if (o.bumpPictureWidth > w || o.bumpPictureHeight > h)
        problem = "is larger than the bump texture (" + std::to_string(w) + " x " + std::to_string(h) + ")";
    if (problem.empty()) return;
    report(scene, o,
           "bump picture of " + std::to_string(o.bumpPictureWidth) + " x " + std::to_string(o.bumpPictureHeight) +
               ": " + problem + "; it is not animated");
    o.bumpPicture.clear();
    o.bumpPictureWidth = o.bumpPictureHeight = 0;
}

void setUpBump(Object& o) {
    const size_t n = o.vertices.size();
    o.texCoords2.assign(n * 2, 0.0f);
    if (o.refractMapped && GlCaps.dot3)
        std::copy_n(o.texCoords.begin(), std::min(o.texCoords.size(), o.texCoords2.size()), o.texCoords2.begin());
    o.sTangents.assign(n, Vec3{});
    o.tTangents.assign(n, Vec3{});
    // Embossing shifts the bump image along tangents; DOT3 hardware needs none.
    if (o.isDummy || GlCaps.dot3) return;
    Vec3 d{1.0f, 1.0f, 1.0f};
    vec3Normalize(d);
    for (size_t i = 0; i < n && i < o.vertexNormals.size(); ++i) {
        Vec3 s = vec3Cross(o.vertexNormals[i], d);
        vec3Normalize(s);
        Vec3 t = vec3Cross(o.vertexNormals[i], s);
        vec3Normalize(t);
        o.sTangents[i] = s;
        o.tTangents[i] = t;
    }
}

}  // namespace

bool glTextureSize(GLuint texture, int32_t& width, int32_t& height) {
    if (texture == 0) return false;
    GLint bound = 0;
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

void finishScene(Scene& scene, TextureSizeFn textureSize) {
    for (Object& o : scene.objects) {
        o.frustumTest = !o.isDummy;
        if (o.flex && o.isDummy) {
            report(scene, o, std::string(flexStatusText(FlexStatus::Dummy)) + "; FLEX is turned off");
            o.flex = false;
        }
        if (o.castsShadow || o.flex) buildEdges(scene, o, "");
        if (o.flex) setUpFlex(scene, o);
        if (o.bumpMapped) {
            checkBumpPicture(scene, o, textureSize);
            setUpBump(o);
        }
    }
}

bool addVertexFrames(Object& o, int32_t n) {
    if (n <= 0) return true;
    if (int64_t(o.frameCount) + n > MaxVertexFrames) return false;
    for (int32_t i = 0; i < n; ++i) {
        o.vertexFrames.push_back(o.vertices);
        o.normalFrames.push_back(o.vertexNormals);
    }
    o.frameCount += n;
    return true;
}

void morphScene(Scene& scene, const Vec3& scale, int32_t framesPerVertexFrame) {
    std::vector<Object>& objects = scene.objects;
    if (objects.size() <= 1) return;
    Object& first = objects[0];
    // Every key shape becomes a frame of object 0's vertex count: check before changing anything.
    int32_t frames = first.frameCount + 1;
    for (size_t i = 1; i < objects.size(); ++i) {
        if (objects[i].isDummy) continue;
        ++frames;
        if (objects[i].vertices.size() != first.vertices.size()) {
            std::fprintf(stderr,
                         "scene \"%s\": MORPH refused: shape \"%s\" has %zu vertices, \"%s\" has %zu; every shape "
                         "needs the same vertices in the same order\n",
                         scene.name.c_str(), objects[i].name.c_str(), objects[i].vertices.size(), first.name.c_str(),
                         first.vertices.size());
            return;
        }
    }
    if (frames > MaxVertexFrames) {
        std::fprintf(stderr, "scene \"%s\": MORPH refused: %d vertex frames, an object holds at most %d\n",
                     scene.name.c_str(), frames, MaxVertexFrames);
        return;
    }

    first.framesPerVertexFrame = framesPerVertexFrame;
    for (size_t i = 0; i < objects.size(); ++i) {
        Object& o = objects[i];
        if (o.isDummy) continue;
        for (Vec3& v : o.vertices)
            v = {(v.x + o.pivot.x) * scale.x, (v.y + o.pivot.y) * scale.y, (v.z + o.pivot.z) * scale.z};
        o.boundingCorners = cornersOf(o.vertices);
        o.hasBounds = !o.vertices.empty();
        if (i > 0) {
            const Vec3 &a0 = first.boundingCorners[0], &a7 = first.boundingCorners[7];
            const Vec3 &b0 = o.boundingCorners[0], &b7 = o.boundingCorners[7];
            first.boundingCorners = boxCorners({std::min(a0.x, b0.x), std::min(a0.y, b0.y), std::min(a0.z, b0.z)},
                                               {std::max(a7.x, b7.x), std::max(a7.y, b7.y), std::max(a7.z, b7.z)});
            first.hasBounds = true;
        }
    }
    first.pivot = {0.0f, 0.0f, 0.0f};
    first.vertexFrames.push_back(first.vertices);
    first.frameCount += 1;
    for (size_t i = 1; i < objects.size(); ++i) {
        if (objects[i].isDummy) continue;
        first.vertexFrames.push_back(std::move(objects[i].vertices));
        first.frameCount += 1;
    }
    objects.resize(1);
}
