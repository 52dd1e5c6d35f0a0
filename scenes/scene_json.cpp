// JSON of the scene records, one key per line group, numbers exact to the float.
#include "scenes/scene_json.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>

#include "core/json_text.h"

namespace {

// Builds one JSON object at a time: key()/value pairs with commas in the right places.
struct Json {
    // The text built so far; particleSystem appends raw corner arrays straight to it after calling
    // element().
    std::string out;
    // One entry per open bracket plus one for the outer level, each true until that level gets its
    // first member; separator() reads it to decide whether a comma is due.
    std::vector<bool> first{true};
    // The indentation level, two spaces per level; open() raises it and close() lowers it.
    int depth = 0;

    // Writes a comma unless this is the level's first member, then a newline and indentation; for
    // example, the second key at depth 1 gets ",\n" followed by two spaces.
    void separator() {
        if (!first.back()) out += ",";
        first.back() = false;
        out += "\n" + std::string(size_t(depth) * 2, ' ');
    }
    // The key text is copied without escaping, so a key must not contain quotes or backslashes.
    void key(const char* k) {
        separator();
        out += "\"";
        out += k;
        out += "\": ";
    }
    // Writes no separator of its own: the caller writes a key() or element() first, except for the
    // outermost bracket.
    void open(char bracket) {
        out += bracket;
        first.push_back(true);
        ++depth;
    }
    // Lowers the depth before writing the newline, so the closing bracket lines up with the line
    // that opened it; an empty container gets no newline and comes out as "[]" or "{}". Each close
    // must match an earlier open().
    void close(char bracket) {
        --depth;
        if (!first.back()) out += "\n" + std::string(size_t(depth) * 2, ' ');
        first.pop_back();
        out += bracket;
    }
    void beginObject(const char* k) {
        key(k);
        open('{');
    }
    void beginArray(const char* k) {
        key(k);
        open('[');
    }
    // Starts an array member: a separator without a key; the caller then writes the value or
    // open()s an object.
    void element() { separator(); }

    static std::string number(double v) { return jsonNumber(v); }
    static std::string text(const std::string& s) { return jsonText(s); }
    // Overloads are chosen by the value's exact type, and the comma operator writes the key before
    // the value. A value of another integer type, such as a GLuint, is cast first, as texture()
    // does.
    void put(const char* k, double v) { key(k), out += number(v); }
    void put(const char* k, int32_t v) { key(k), out += std::to_string(v); }
    void put(const char* k, size_t v) { key(k), out += std::to_string(v); }
    void put(const char* k, bool v) { key(k), out += v ? "true" : "false"; }
    void put(const char* k, const std::string& v) { key(k), out += text(v); }
    void put(const char* k, const char* v) { key(k), out += text(v); }
    // A Vec3 is written as a three-element array in x, y, z order.
    void put(const char* k, const Vec3& v) {
        key(k), out += "[" + number(v.x) + ", " + number(v.y) + ", " + number(v.z) + "]";
    }
    // Writes any float array as a flat JSON array; for N of 0 the result is "[]".
    template <size_t N>
    void put(const char* k, const std::array<float, N>& v) {
        key(k);
        out += "[";
        for (size_t i = 0; i < N; ++i) out += (i ? ", " : "") + number(v[i]);
        out += "]";
    }
    // The texture id is written through the int32_t overload, so it appears as a plain integer.
    void texture(const char* k, GLuint v) { put(k, int32_t(v)); }
    // Writes the factor or mode as a string from enumName, not as a number.
    void glEnum(const char* k, GLenum v) { put(k, enumName(v)); }

    // Known constants get their name without the GL_ prefix. Any other value, including 0, becomes
    // its decimal digits, but glEnum still writes it as a JSON string, e.g. "0".
    static std::string enumName(GLenum v) {
        switch (v) {
            case GL_MODULATE: return "MODULATE";
            case GL_REPLACE: return "REPLACE";
            case GL_ONE: return "ONE";
            case GL_SRC_ALPHA: return "SRC_ALPHA";
            case GL_ONE_MINUS_SRC_ALPHA: return "ONE_MINUS_SRC_ALPHA";
            case GL_DST_COLOR: return "DST_COLOR";
            case GL_SRC_COLOR: return "SRC_COLOR";
            default: return std::to_string(v);
        }
    }
};

// Writes one object as a JSON object. The caller must already have called element(). The object's
// flat fields come first, then one nested object per effect.
void object(Json& j, const Object& o) {
    j.open('{');
    j.put("name", o.asset.name);
    j.put("dummy", o.asset.isDummy);
    j.put("visible", o.lastFrame.visible);
    j.put("vertex_count", o.asset.vertexCount);
    j.put("face_count", o.asset.faceCount);
    j.put("frustum_test", o.derived.frustumTest);
    j.put("pivot", o.asset.pivot);
    // Entries 0 and 7 of the bounding corners are written as bounds_min and bounds_max.
    j.put("bounds_min", o.asset.boundingCorners[0]);
    j.put("bounds_max", o.asset.boundingCorners[7]);
    j.put("surface", o.effects.surface);
    j.put("casts_shadow", o.effects.castsShadow);
    j.put("edge_count", o.derived.edgeCount);
    // Counts edge entries whose partner index is at or above OpenEdgeMark; each comparison adds 0
    // or 1.
    size_t open = 0;
    for (const EdgeEntry& e : o.derived.edges) open += e.other >= OpenEdgeMark;
    j.put("open_edges", open);
    j.put("copy_count", o.effects.copies.count);
    j.put("copy_spacing", o.effects.copies.spacing);
    // Float fields are widened to double so they take the double overload.
    j.put("copy_texture_scale", double(o.effects.copies.textureScale));
    j.put("blended", o.effects.blend.on);
    j.glEnum("blend_src", o.effects.blend.src);
    j.glEnum("blend_dst", o.effects.blend.dst);

    j.beginObject("texture_map");
    j.put("on", o.effects.textureMap.on);
    j.texture("texture", o.effects.textureMap.texture);
    j.glEnum("env", o.effects.textureMap.env);
    j.close('}');
    j.beginObject("toon");
    j.put("on", o.effects.toon.on);
    j.texture("ramp", o.effects.toon.ramp);
    j.glEnum("env", o.effects.toon.env);
    j.glEnum("blend_src", o.effects.toon.blendSrc);
    j.glEnum("blend_dst", o.effects.toon.blendDst);
    j.close('}');
    j.beginObject("refract_map");
    j.put("on", o.effects.refract.on);
    j.texture("texture", o.effects.refract.texture);
    j.glEnum("env", o.effects.refract.env);
    j.put("offset", double(o.effects.refract.offset));
    j.close('}');
    j.beginObject("fur_map");
    j.put("on", o.effects.fur.on);
    j.texture("texture", o.effects.fur.texture);
    j.glEnum("env", o.effects.fur.env);
    j.put("layers", o.effects.fur.layers);
    j.put("length", double(o.effects.fur.length));
    j.put("tip_alpha", double(o.effects.fur.tipAlpha));
    j.put("laxity", double(o.effects.fur.laxity));
    j.put("displacement", o.effects.fur.displacement);
    j.put("history_size", o.derived.furHistory.size());
    j.close('}');
    j.beginObject("gloss_map");
    j.put("on", o.effects.glossMap.on);
    j.texture("texture", o.effects.glossMap.texture);
    j.glEnum("env", o.effects.glossMap.env);
    j.close('}');
    j.beginObject("bump_map");
    j.put("on", o.effects.bump.on);
    j.texture("texture", o.effects.bump.texture);
    j.glEnum("env", o.effects.bump.env);
    j.texture("texture2", o.effects.bump.texture2);
    j.glEnum("env2", o.effects.bump.env2);
    j.put("picture_width", o.effects.bump.pictureWidth);
    j.put("picture_height", o.effects.bump.pictureHeight);
    // The second texture coordinates hold two floats per vertex, so the count is halved; for
    // example, 8 floats give 4.
    j.put("texcoords2", o.derived.texCoords2.size() / 2);
    j.put("tangents", o.derived.sTangents.size());
    j.close('}');
    j.beginObject("env_map");
    j.put("on", o.effects.envMap.on);
    j.texture("texture", o.effects.envMap.texture);
    j.glEnum("env", o.effects.envMap.env);
    j.put("linear", o.effects.envMap.linear);
    j.put("plane_s", o.effects.envMap.planeS);
    j.put("plane_t", o.effects.envMap.planeT);
    j.close('}');
    j.beginObject("silhouette");
    j.put("width", o.effects.silhouette.width);
    j.put("smooth", o.effects.silhouette.smooth);
    j.close('}');
    j.beginObject("flex");
    j.put("on", o.effects.flex.on);
    j.put("box_collider", o.effects.flex.boxCollider);
    j.put("no_collision", o.effects.flex.noCollision);
    j.put("stiffness", double(o.effects.flex.stiffness));
    j.put("edge_damping", double(o.effects.flex.edgeDamping));
    j.put("bounce_value", double(o.effects.flex.bounce));
    j.put("mass_value", double(o.effects.flex.mass));
    j.put("damping", double(o.effects.flex.damping));
    j.put("gravity", o.effects.flex.gravity);
    j.put("radius", double(o.effects.flex.radius));
    j.put("tension", double(o.effects.flex.tension));
    j.put("subdivisions", o.effects.flex.subdivisions);
    // curve_points comes from the prepared soft body, while subdivisions above is the value the
    // FLEX line asked for.
    j.put("curve_points", o.derived.flexBody.subdivisions);
    j.put("control_points", o.derived.flexBody.controlPointCount);
    j.put("control_faces", o.derived.flexBody.controlFaceCount);
    j.put("control_edges", o.derived.flexBody.controlEdgeCount);
    j.close('}');
    j.beginObject("vertex_frames");
    j.put("count", o.frames.count);
    j.put("frames_per_vertex_frame", o.frames.step);
    j.close('}');
    // Closes the brace that this function opened at its start.
    j.close('}');
}

// The flare intensity is passed in separately because it belongs to the scene's last frame, not to
// the Light record.
void light(Json& j, const Light& l, float flareIntensity) {
    j.open('{');
    j.put("name", l.name);
    j.put("position", l.position);
    j.put("colour", l.colour);
    j.put("glow_size", double(l.glowSize));
    j.put("flare_intensity", double(flareIntensity));
    j.put("pulse_frequency", double(l.pulseFrequency));
    j.put("pulse_phase", double(l.pulsePhase));
    j.put("pulse_amplitude", double(l.pulseAmplitude));
    j.texture("streak_texture", l.streakTexture);
    j.glEnum("streak_env", l.streakTextureEnv);
    j.texture("glow_texture", l.glowTexture);
    j.glEnum("glow_env", l.glowTextureEnv);
    j.close('}');
}

void particleSystem(Json& j, const ParticleSystem& p) {
    j.open('{');
    j.put("name", p.name);
    j.put("particle_count", p.particleCount);
    // particle_count is the count the system was set up with; particles is the size of its
    // particle vector.
    j.put("particles", p.particles.size());
    j.put("lifetime", p.lifetime);
    j.put("random_lifetime", p.randomLifetime);
    j.put("size", double(p.size));
    j.put("random_position", double(p.randomPosition));
    j.put("random_velocity", double(p.randomVelocity));
    j.put("emitter", p.emitter);
    j.put("velocity", p.velocity);
    j.put("gravity", p.gravity);
    j.put("colour", p.colour);
    j.glEnum("blend_src", p.blendSrc);
    j.glEnum("blend_dst", p.blendDst);
    j.put("view_test", p.viewTest);
    j.put("enabled", p.enabled);
    j.put("invert_growth", p.invertGrowth);
    j.texture("texture", p.texture);
    j.glEnum("texture_env", p.textureEnv);
    // Each corner is an array member; element() writes the separator, then the corner text is
    // appended directly.
    j.beginArray("corners");
    for (const Vec3& c : p.corners) {
        j.element();
        j.out += "[" + Json::number(c.x) + ", " + Json::number(c.y) + ", " + Json::number(c.z) + "]";
    }
    j.close(']');
    j.close('}');
}

}  // namespace

// Wraps all scenes in {"scenes": [...]}. An empty vector gives an object holding "scenes": [],
// followed by a newline.
std::string scenesToJson(const std::vector<Scene>& scenes) {
    Json j;
    j.open('{');
    j.beginArray("scenes");
    for (const Scene& s : scenes) {
        j.element();
        j.open('{');
        j.put("name", s.name);
        j.put("ambient", s.ambient);
        j.put("ambient_on", s.ambientOn);
        j.put("fog_on", s.fogOn);
        j.put("fog_colour", s.fogColour);
        j.put("fog_density", double(s.fogDensity));
        j.put("fog_start", double(s.fogStart));
        j.put("fog_end", double(s.fogEnd));
        j.put("shadow", s.shadow);
        j.put("add_shadow", s.addShadow);
        j.put("shadow_strength", double(s.shadowStrength));
        j.put("terrain_index", s.terrainIndex);
        j.put("active_camera", s.activeCamera);
        j.put("keyframe_start", s.keyframeStart);
        j.put("keyframe_end", s.keyframeEnd);
        j.beginArray("cameras");
        for (const Camera& c : s.cameras) {
            j.element();
            j.open('{');
            j.put("name", c.name);
            j.put("position", c.position);
            j.put("target", c.target);
            j.close('}');
        }
        j.close(']');
        j.beginArray("objects");
        for (const Object& o : s.objects) j.element(), object(j, o);
        j.close(']');
        j.beginArray("lights");
        // Lights beyond the end of the last frame's flare list are written with an intensity of 1.
        for (size_t k = 0; k < s.lights.size(); ++k)
            j.element(), light(j, s.lights[k], k < s.lastFrame.flareIntensity.size() ? s.lastFrame.flareIntensity[k] : 1.0f);
        j.close(']');
        j.beginArray("particle_systems");
        for (const ParticleSystem& p : s.particleSystems) j.element(), particleSystem(j, p);
        j.close(']');
        j.close('}');
    }
    j.close(']');
    j.close('}');
    // The document ends with a newline after the final brace.
    j.out += "\n";
    return j.out;
}
