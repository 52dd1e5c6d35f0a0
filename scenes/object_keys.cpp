// [OBJS] keys: materials and effects of the objects the current pattern selects.
#include <algorithm>

#include "core/graphics.h"
#include "core/rounding.h"
#include "render/frame_budget.h"
#include "resources/line_messages.h"
#include "scenes/parser.h"
#include "scenes/setup.h"
#include "textures/image.h"

namespace {

// Size of the texture a screen grab lands in: the largest texture in a window; in
// full screen the smallest power of two that holds the window (from 256 wide and
// 128 high), at most the largest texture.
void screenTextureSize(int32_t windowWidth, int32_t windowHeight, int32_t& texWidth, int32_t& texHeight) {
    // A GlCaps value of zero or less falls back to MaxTextureSizeCap.
    const int32_t maxSize = GlCaps.maxTextureSize > 0 ? GlCaps.maxTextureSize : MaxTextureSizeCap;
    if (LauncherSettings.windowed) {
        texWidth = texHeight = maxSize;
        return;
    }
    // The sizes double in 64 bits from 256 by 128. A 1280x720 window gives 2048x1024, and each
    // side is then capped at maxSize.
    int64_t w = 256, h = 128;
    while (w < windowWidth) w *= 2;
    while (h < windowHeight) h *= 2;
    texWidth = int32_t(std::min<int64_t>(w, maxSize));
    texHeight = int32_t(std::min<int64_t>(h, maxSize));
}

// The bump picture as R, G, B, A bytes: a 24-bit picture decodes as B, G, R, 0 and
// has red and blue swapped; an 8-bit one is grey bytes, widened first.
bool loadBumpPicture(const std::string& name, std::vector<uint8_t>& rgba, int32_t& width, int32_t& height) {
    std::vector<uint8_t> pixels;
    ImageHeader header;
    // On failure, rgba, width and height keep the values they had.
    if (!imageLoad(pixels, header, name.c_str(), true)) return false;
    width = header.width;
    height = header.height;
    // Both loops stop at the end of pixels as well, so short pixel data leaves the remaining RGBA
    // bytes zero.
    const size_t count = size_t(width) * size_t(height);
    rgba.assign(count * 4, 0);
    // Grey goes into R, G and B. Alpha keeps the 0 from assign.
    if (header.bitsPerPixel == 8) {
        for (size_t i = 0; i < count && i < pixels.size(); ++i)
            rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = pixels[i];
    } else {
        // Any depth other than 8 is read as four bytes per pixel. Bytes 0 and 2 trade places, so
        // B, G, R, A becomes R, G, B, A.
        for (size_t i = 0; i < count && 4 * i + 3 < pixels.size(); ++i) {
            rgba[4 * i] = pixels[4 * i + 2];
            rgba[4 * i + 1] = pixels[4 * i + 1];
            rgba[4 * i + 2] = pixels[4 * i];
            rgba[4 * i + 3] = pixels[4 * i + 3];
        }
    }
    return true;
}

}  // namespace

// Appends to selected without clearing it. The scene comes back even when no object matches, so
// callers test the pointer to learn whether a scene takes keys.
Scene* SceneParser::selectObjects(std::vector<Object*>& selected) {
    Scene* s = scene();
    if (!s) return nullptr;
    for (Object& o : s->objects)
        if (selects(o.asset.name)) selected.push_back(&o);
    return s;
}

void SceneParser::objectPattern() {
    // Without a current scene the pattern keeps its old value.
    if (scene()) pattern = values[0];
}

void SceneParser::objectSurface() {
    std::vector<Object*> selected;
    if (!selectObjects(selected)) return;
    float v[10];
    // A bad number stops the key before any selected object changes.
    if (!numbers(0, 9, v)) return;
    for (Object* o : selected) std::copy(v, v + 10, o->effects.surface.begin());
}

void SceneParser::objectShadow() {
    std::vector<Object*> selected;
    if (!selectObjects(selected)) return;
    bool on = false;
    if (!flag(0, on)) return;
    for (Object* o : selected) o->effects.castsShadow = on;
}

void SceneParser::objectCopy() {
    std::vector<Object*> selected;
    Scene* s = selectObjects(selected);
    if (!s) return;
    const size_t n = count();
    // Pairs of count and spacing for x, y and z, then the texture scale.
    float v[7] = {};
    // Only the slots the line gives are read. For example, four values set the x and y counts and
    // spacings and leave z and the texture scale as they were.
    const size_t used = std::min<size_t>(n, 7);
    if (!numbers(0, used - 1, v)) return;
    // This is a running polygon total of the scene's copy grids. Each object's old grid is taken
    // out to get others, and its grid after the change is added back, so later objects in the loop
    // are weighed against the updated total.
    int64_t scenePolygons = sceneCopyPolygons(*s);
    for (Object* o : selected) {
        const int64_t others = scenePolygons - copyGridPolygons(o->effects.copies.count, o->asset.faceCount);
        for (size_t axis = 0; axis < 3 && 2 * axis + 1 < used; ++axis) {
            o->effects.copies.count[axis] = v[2 * axis];
            // Spacing is kept one above the written value: 0.5 is stored as 1.5.
            o->effects.copies.spacing[axis] = v[2 * axis + 1] + 1.0f;
        }
        if (used >= 7) o->effects.copies.textureScale = v[6];
        // A non-empty result is reported. The total is then taken from the counts as they stand
        // after this call, so any change the call made is counted.
        const std::string held = holdObjectCopyGrid(*o, others);
        if (!held.empty()) report(held);
        scenePolygons = others + copyGridPolygons(o->effects.copies.count, o->asset.faceCount);
    }
}

void SceneParser::objectBlendFunc() {
    std::vector<Object*> selected;
    if (!selectObjects(selected)) return;
    for (Object* o : selected) {
        o->effects.blend.on = true;
        // BLENDFUNC passes true for the one-minus-source-alpha word, and TOON passes false.
        sourceFactor(values[0], o->effects.blend.src);
        destinationFactor(values[1], o->effects.blend.dst, true);
    }
}

void SceneParser::objectFlex() {
    std::vector<Object*> selected;
    Scene* scene = selectObjects(selected);
    if (!scene) return;
    const size_t n = count();
    // Eleven or more values set the soft-body parameters. With fewer, value 0 is read as a
    // collider word and soft body is turned off.
    if (n >= 11) {
        float v[10];
        int32_t subdivisions = 0;
        if (!numbers(0, 9, v) || !integer(10, subdivisions)) return;
        // Counts the soft-body vertices of every object in the scene with flex on, whether it is
        // selected or not.
        int64_t sceneVertices = 0;
        for (const Object& o : scene->objects)
            if (o.effects.flex.on) sceneVertices += softBodyVertices(o.asset.faceCount, o.effects.flex.subdivisions);
        for (Object* o : selected) {
            const int64_t others =
                sceneVertices - (o->effects.flex.on ? softBodyVertices(o->asset.faceCount, o->effects.flex.subdivisions) : 0);
            // The rounded mesh is made at set-up; its size is known from the faces now.
            const int32_t held = holdSubdivisions(o->asset.faceCount, subdivisions, MaxSceneSoftBodyVertices - others);
            if (held != subdivisions) report(softBodyHeldText(o->asset.name, o->asset.faceCount, subdivisions, held, others));
            sceneVertices = others;
            // When nothing fits, flex is turned off and the other parameters keep their old
            // values. sceneVertices already leaves this object out.
            if (held == 0) {
                o->effects.flex.on = false;
                continue;
            }
            sceneVertices += softBodyVertices(o->asset.faceCount, held);
            o->effects.flex.on = true;
            o->effects.flex.stiffness = v[0];
            o->effects.flex.edgeDamping = v[1];
            o->effects.flex.bounce = v[2];
            o->effects.flex.mass = v[3];
            o->effects.flex.damping = v[4];
            o->effects.flex.gravity = {v[5], v[6], v[7]};
            o->effects.flex.radius = v[8];
            o->effects.flex.tension = v[9];
            // This stores the count that fit, not the count that was asked for.
            o->effects.flex.subdivisions = held;
        }
    } else {
        for (Object* o : selected) {
            o->effects.flex.on = false;
            // Flex is turned off even for a word that is not known. BBOX and VERTEX set
            // boxCollider, NONE sets noCollision, and nothing here clears noCollision.
            if (values[0] == "BBOX") o->effects.flex.boxCollider = true;
            else if (values[0] == "VERTEX") o->effects.flex.boxCollider = false;
            else if (values[0] == "NONE") o->effects.flex.noCollision = true;
        }
    }
}

void SceneParser::objectToon() {
    std::vector<Object*> selected;
    if (!selectObjects(selected)) return;
    const size_t n = count();
    float rgb[3];
    if (!numbers(0, 2, rgb)) return;
    for (Object* o : selected) {
        o->effects.toon.on = true;
        // Zeroes each odd-index coordinate (1, 3, 5 and so on), the second coordinate of every
        // pair. Texture map and bump are turned off; their own handlers turn toon off, so the
        // three effects exclude each other.
        for (size_t i = 1; i < o->asset.texCoords.size(); i += 2) o->asset.texCoords[i] = 0.0f;
        o->effects.textureMap.on = false;
        o->effects.bump.on = false;
        // Without the service the object keeps its previous ramp.
        if (input.services.makeToonRamp) o->effects.toon.ramp = input.services.makeToonRamp(rgb[0], rgb[1], rgb[2]);
        o->effects.toon.env = GL_MODULATE;
        // The blend words in values 3 and 4 are used only when the line has five values.
        if (n >= 5) {
            sourceFactor(values[3], o->effects.toon.blendSrc);
            destinationFactor(values[4], o->effects.toon.blendDst, false);
        }
    }
}

void SceneParser::objectTextureMap() {
    std::vector<Object*> selected;
    if (!selectObjects(selected)) return;
    const size_t n = count();
    if (n == 0) {
        for (Object* o : selected) o->effects.textureMap.on = false;
        return;
    }
    float scale[2] = {1, 1};
    // The scale values 2 and 3 are read only with four values. Otherwise the scale stays 1 by 1
    // and the coordinates are left alone.
    if (n >= 4 && !numbers(2, 3, scale)) return;
    GLuint texture = 0;
    bool alpha = false;
    // When no material matches, each object keeps its old texture and blend state but the map is
    // still turned on. When a material is found, its alpha can also switch blending off.
    const bool found = findTexture(values[0], texture, &alpha);
    int32_t texWidth = 1, texHeight = 1;
    if (n >= 4) screenTextureSize(input.windowWidth, input.windowHeight, texWidth, texHeight);
    for (Object* o : selected) {
        o->effects.textureMap.on = true;
        o->effects.toon.on = false;
        if (found) {
            o->effects.textureMap.texture = texture;
            o->effects.blend.on = alpha;
        }
        if (n >= 2) textureMode(values[1], o->effects.textureMap.env);
        else o->effects.textureMap.env = GL_MODULATE;
        // A texture grabbed from the screen: coordinates cover the window's part of it.
        if (n >= 4)
            for (size_t i = 0; i + 1 < o->asset.texCoords.size(); i += 2) {
                // Coordinates are scaled in place, so repeating the key scales them again. With a
                // 1280-wide window in a 2048-wide texture, 1.0 at scale 1 becomes 0.625.
                o->asset.texCoords[i] = float(o->asset.texCoords[i] * double(scale[0]) * input.windowWidth / texWidth);
                o->asset.texCoords[i + 1] =
                    float(o->asset.texCoords[i + 1] * double(scale[1]) * input.windowHeight / texHeight);
            }
    }
}

void SceneParser::objectRefractMap() {
    std::vector<Object*> selected;
    if (!selectObjects(selected)) return;
    const size_t n = count();
    float offset = 0;
    // The offset in value 1 is required. The mode word is optional and REPLACE is the default.
    if (!number(1, offset)) return;
    GLuint texture = 0;
    const bool found = findTexture(values[0], texture);
    for (Object* o : selected) {
        o->effects.refract.on = true;
        if (found) o->effects.refract.texture = texture;
        o->effects.refract.offset = offset;
        if (n >= 3) textureMode(values[2], o->effects.refract.env);
        else o->effects.refract.env = GL_REPLACE;
    }
}

void SceneParser::objectFurMap() {
    std::vector<Object*> selected;
    if (!selectObjects(selected)) return;
    const size_t n = count();
    float v[8];
    // Values 1 to 7 land in v[1] to v[7], so each index matches its value position; v[0] is never
    // read.
    if (!numbers(1, 7, v + 1)) return;
    GLuint texture = 0;
    const bool found = findTexture(values[0], texture);
    for (Object* o : selected) {
        o->effects.fur.on = true;
        if (found) o->effects.fur.texture = texture;
        o->effects.fur.layers = nearest(v[1]);
        o->effects.fur.length = v[2];
        o->effects.fur.tipAlpha = v[3];
        o->effects.fur.laxity = v[4];
        // Laxity 30 gives a bend of 0.5, so a direction of (0, -2, 0) becomes a displacement of
        // (0, -1, 0).
        const float bend = v[4] / 60.0f;
        o->effects.fur.displacement = {v[5] * bend, v[6] * bend, v[7] * bend};
        if (n >= 9) textureMode(values[8], o->effects.fur.env);
        else o->effects.fur.env = GL_MODULATE;
    }
}

void SceneParser::objectGlossMap() {
    std::vector<Object*> selected;
    if (!selectObjects(selected)) return;
    const size_t n = count();
    GLuint texture = 0;
    const bool found = findTexture(values[0], texture);
    for (Object* o : selected) {
        o->effects.glossMap.on = true;
        if (found) o->effects.glossMap.texture = texture;
        if (n >= 2) textureMode(values[1], o->effects.glossMap.env);
        else o->effects.glossMap.env = GL_MODULATE;
    }
}

void SceneParser::objectBumpMap() {
    std::vector<Object*> selected;
    if (!selectObjects(selected)) return;
    const size_t n = count();
    GLuint first = 0, second = 0;
    const bool foundFirst = findTexture(values[0], first);
    const bool foundSecond = findTexture(values[1], second);
    std::vector<uint8_t> picture;
    int32_t width = 0, height = 0;
    // The picture is loaded once, only with a third value and at least one selected object. It is
    // then copied into each object that passes the size check.
    const bool hasPicture = n >= 3 && !selected.empty() && loadBumpPicture(values[2], picture, width, height);
    for (Object* o : selected) {
        o->effects.bump.on = true;
        o->effects.toon.on = false;
        if (foundFirst) o->effects.bump.texture = first;
        if (foundSecond) o->effects.bump.texture2 = second;
        o->effects.bump.env = GL_REPLACE;
        o->effects.bump.env2 = GL_REPLACE;
        if (!hasPicture) continue;
        // The picture goes into the bump texture every frame: it must fit.
        const std::string problem = bumpPictureProblem(width, height, o->effects.bump.texture, input.services.textureSize);
        if (!problem.empty()) {
            report("object " + quotedText(o->asset.name) + ": " + problem);
            // Clearing here stops a picture accepted earlier from staying in place after this
            // rejection.
            o->effects.bump.picture.clear();
            o->effects.bump.pictureWidth = o->effects.bump.pictureHeight = 0;
            continue;
        }
        o->effects.bump.picture = picture;
        o->effects.bump.pictureWidth = width;
        o->effects.bump.pictureHeight = height;
    }
}

void SceneParser::objectEnvMap() {
    std::vector<Object*> selected;
    if (!selectObjects(selected)) return;
    const size_t n = count();
    float planes[6] = {};
    // LINEAR needs eight values: the word in value 1 and six plane numbers. Otherwise linear and
    // the planes keep their previous settings.
    const bool linear = n >= 8 && values[1] == "LINEAR";
    if (linear && !numbers(2, 7, planes)) return;
    GLuint texture = 0;
    const bool found = findTexture(values[0], texture);
    for (Object* o : selected) {
        o->effects.envMap.on = true;
        if (found) o->effects.envMap.texture = texture;
        o->effects.envMap.env = GL_REPLACE;
        if (linear) {
            o->effects.envMap.linear = 1;
            // Both planes get 0 as their fourth component.
            o->effects.envMap.planeS = {planes[0], planes[1], planes[2], 0.0f};
            o->effects.envMap.planeT = {planes[3], planes[4], planes[5], 0.0f};
        }
    }
}

void SceneParser::objectSilhouette() {
    std::vector<Object*> selected;
    if (!selectObjects(selected)) return;
    const size_t n = count();
    int32_t width = 0;
    bool smooth = false;
    // The smooth flag is read and set only when a second value is given. Otherwise each object's
    // smooth setting is left as it was.
    if (!integer(0, width) || (n >= 2 && !flag(1, smooth))) return;
    for (Object* o : selected) {
        o->effects.silhouette.width = width;
        if (n >= 2) o->effects.silhouette.smooth = smooth;
    }
}

void SceneParser::objectVertexFx() {
    std::vector<Object*> selected;
    Scene* s = selectObjects(selected);
    if (!s) return;
    int32_t frames = 0;
    if (!integer(0, frames)) return;
    // A refused object is reported with the count it holds after the refused call, next to
    // MaxVertexFrames.
    for (Object* o : selected)
        if (!addVertexFrames(*o, frames))
            report("object " + quotedText(o->asset.name) + ": " + std::to_string(frames) +
                   " more vertex frames refused: it holds " + std::to_string(o->frames.count) + " and at most " +
                   std::to_string(MaxVertexFrames) + " fit");
}
