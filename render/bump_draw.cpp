// Drawing a bump-mapped object's base: the DOT3 combiner with the light direction in
// the vertex colour, or embossing with the bump picture and its inverse shifted
// towards the light; refracting objects add four shifted passes of the screen copy.
#include "render/bump_draw.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <vector>

#include "core/graphics.h"
#include "core/carry_log.h"
#include "render/object_passes.h"

namespace {

bool haveUnits() { return GlCaps.multitexture && GlCaps.activeTexture && GlCaps.clientActiveTexture; }

void useUnit(int unit) {
    if (!haveUnits()) return;
    GlCaps.activeTexture(GLenum(GL_TEXTURE0_ARB + unit));
    GlCaps.clientActiveTexture(GLenum(GL_TEXTURE0_ARB + unit));
}

// The combiner settings of one unit that the bump passes change. Apart from unit
// 0's texture mode, which the timeline sets, the renderer keeps both units at
// OpenGL's defaults between draws, so these are what the passes find.
struct Combiner {
    GLint mode = GL_MODULATE, rgb = GL_MODULATE, source0 = GL_TEXTURE, source1 = GL_PREVIOUS_ARB;
    GLint operand0 = GL_SRC_COLOR, operand1 = GL_SRC_COLOR;
    GLfloat scale = 1.0f;
};

void restoreCombiner(const Combiner& c) {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, c.mode);
    if (!GlCaps.combine) return;
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, c.rgb);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, c.source0);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, c.source1);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, c.operand0);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_ARB, c.operand1);
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, c.scale);
}

// result = op(source0, source1) on the active unit.
void combine(GLint op, GLint source0, GLint source1) {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, op);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, source0);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, source1);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_ARB, GL_SRC_COLOR);
}

void bindWithMode(GLuint texture, GLenum mode) {
    glBindTexture(GL_TEXTURE_2D, texture);
    carryNoteTexture(texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(mode));
}

// The fog the object starts with; the passes darken its colour so that fog is not
// added once per pass.
struct Fog {
    bool on = false;
    GLfloat colour[4] = {};
    explicit Fog(const ObjectDrawState& state) : on(state.known.fog) { std::copy(state.known.fogColour.begin(), state.known.fogColour.end(), colour); }
    void scale(float k) const {
        if (!on) return;
        const GLfloat c[4] = {colour[0] * k, colour[1] * k, colour[2] * k, colour[3]};
        glFogfv(GL_FOG_COLOR, c);
    }
    void restore() const {
        if (on) glFogfv(GL_FOG_COLOR, colour);
    }
};

void multiplyBlend() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
}

void blendOffDepthOn() {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

// Scratch for the shifted refraction coordinates.
std::vector<float> g_shifted;

// The four additive passes of the screen copy, each with the light direction in the
// current colour and the coordinates moved by the refraction border: right, left,
// up, down. Runs on unit 1, whose coordinates these are.
void refractionPasses(const Object& o) {
    struct Pass {
        float r, g, b, ds, dt;
    };
    const float s = o.lastFrame.refractShift[0], t = o.lastFrame.refractShift[1];
    const Pass passes[4] = {{1.0f, 0.5f, 0.5f, s, 0}, {0.0f, 0.5f, 0.5f, -s, 0},
                            {0.5f, 1.0f, 0.5f, 0, t}, {0.5f, 0.0f, 0.5f, 0, -t}};
    const size_t n = size_t(o.asset.vertexCount) * 2;
    if (o.asset.texCoords.size() < n) return;
    // The coordinate pointer changes between passes: the arrays must not stay locked.
    unlockObjectArrays();
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    g_shifted.resize(n);
    glTexCoordPointer(2, GL_FLOAT, 0, g_shifted.data());
    for (const Pass& p : passes) {
        for (size_t i = 0; i < n; i += 2) {
            g_shifted[i] = o.asset.texCoords[i] + p.ds;
            g_shifted[i + 1] = o.asset.texCoords[i + 1] + p.dt;
        }
        glColor4f(p.r, p.g, p.b, 1.0f);
        drawObjectElements(o);
    }
    glTexCoordPointer(2, GL_FLOAT, 0, o.asset.texCoords.data());
    blendOffDepthOn();
}

void drawDot3(Object& o, const ObjectDrawState& state) {
    const Fog fog(state);
    // Drawing with a colour array leaves the current colour undefined.
    const GLfloat* colour = state.current.data();
    const bool refract = o.effects.refract.on;
    glDisable(GL_LIGHTING);
    fog.scale(0.5f);

    // Unit 1 reads the primary coordinates (the screen position when refracting);
    // its pointer is set before the arrays are locked.
    useUnit(1);
    const Combiner unit1;
    setObjectCoordinates(o, TexCoordChoice::Primary);
    useUnit(0);
    Combiner unit0;
    unit0.mode = GLint(state.known.textureEnv);
    const bool colours = !refract && o.lastFrame.bumpColours.size() >= size_t(o.asset.vertexCount);
    if (colours) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(3, GL_FLOAT, 0, o.lastFrame.bumpColours.data());
    } else {
        // Refraction: a fixed light direction, tilted by the passes below.
        glColor4f(0.5f, 0.5f, refract ? 0.7f : 1.0f, 1.0f);
    }
    setObjectArrays(o, *state.positions, refract ? TexCoordChoice::Secondary : TexCoordChoice::Primary);

    glBindTexture(GL_TEXTURE_2D, o.effects.bump.texture);
    carryNoteTexture(o.effects.bump.texture);
    combine(GL_DOT3_RGB_ARB, GL_TEXTURE, GL_PRIMARY_COLOR_ARB);

    useUnit(1);
    glEnable(GL_TEXTURE_2D);
    const GLuint base = refract ? o.effects.refract.texture : o.effects.textureMap.on ? state.baseTexture : o.effects.bump.texture;
    glBindTexture(GL_TEXTURE_2D, base);
    carryNoteTexture(base);
    combine(GL_MODULATE, GL_PREVIOUS_ARB, GL_TEXTURE);
    // An animated height picture comes out darker from the averaging.
    if (!o.effects.bump.picture.empty()) glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, 2.0f);
    drawObjectElements(o);
    if (refract) refractionPasses(o);

    restoreCombiner(unit1);
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    useUnit(0);
    restoreCombiner(unit0);
    if (colours) glDisableClientState(GL_COLOR_ARRAY);
    glColor4fv(colour);
    fog.restore();

    // The lighting on top of the bumps.
    if (!refract || (o.effects.refract.env != GL_REPLACE && !o.effects.textureMap.on)) {
        glEnable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        multiplyBlend();
        glDepthMask(GL_FALSE);
        drawObjectElements(o);
        glEnable(GL_TEXTURE_2D);
        blendOffDepthOn();
    } else if (o.effects.textureMap.on) {
        glEnable(GL_LIGHTING);
        multiplyBlend();
        glDepthMask(GL_FALSE);
        bindWithMode(state.baseTexture, state.baseTextureEnv);
        unlockObjectArrays();
        setObjectCoordinates(o, TexCoordChoice::Secondary);
        drawObjectElements(o);
        blendOffDepthOn();
    }
}

// Blending for the first emboss pass: none, or multiplied onto what refracting
// objects have behind them.
void embossBlend(const Object& o) {
    if (o.effects.refract.on)
        multiplyBlend();
    else
        glDisable(GL_BLEND);
}

// The texture map over the emboss, lit, fog scaled by fogScale.
void embossTexturePass(const Object& o, const ObjectDrawState& state, const Fog& fog, float fogScale) {
    fog.scale(fogScale);
    glEnable(GL_LIGHTING);
    multiplyBlend();
    glDepthMask(GL_FALSE);
    bindWithMode(state.baseTexture, state.baseTextureEnv);
    setObjectArrays(o, *state.positions, TexCoordChoice::Primary);
    drawObjectElements(o);
    fog.restore();
}

void drawEmbossPasses(Object& o, const ObjectDrawState& state) {
    const Fog fog(state);
    glDisable(GL_LIGHTING);
    embossBlend(o);
    bindWithMode(o.effects.bump.texture, GL_REPLACE);
    setObjectArrays(o, *state.positions, TexCoordChoice::Primary);
    drawObjectElements(o);

    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDepthMask(GL_FALSE);
    bindWithMode(o.effects.bump.texture2, GL_REPLACE);
    setObjectArrays(o, *state.positions, TexCoordChoice::Secondary);
    drawObjectElements(o);

    if (o.effects.textureMap.on && !o.effects.glossMap.on) embossTexturePass(o, state, fog, 0.25f);
    blendOffDepthOn();
}

void drawEmbossOnePass(Object& o, const ObjectDrawState& state) {
    const Fog fog(state);
    glDisable(GL_LIGHTING);
    embossBlend(o);

    useUnit(1);
    const Combiner unit1;
    setObjectCoordinates(o, TexCoordChoice::Secondary);
    useUnit(0);
    bindWithMode(o.effects.bump.texture, GL_REPLACE);
    setObjectArrays(o, *state.positions, TexCoordChoice::Primary);

    useUnit(1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, o.effects.bump.texture2);
    carryNoteTexture(o.effects.bump.texture2);
    if (GlCaps.add && !GlCaps.combine)
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
    else
        // Bump plus inverse minus one half: unlike the blended passes, which clamp
        // the plain sum, this keeps the mid grey of flat areas.
        combine(GL_ADD_SIGNED_ARB, GL_TEXTURE, GL_PREVIOUS_ARB);
    drawObjectElements(o);
    restoreCombiner(unit1);
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    useUnit(0);

    if (o.effects.textureMap.on && !o.effects.glossMap.on) {
        embossTexturePass(o, state, fog, 0.5f);
        blendOffDepthOn();
    } else if (o.effects.refract.on) {
        glDisable(GL_BLEND);
    }
}

}  // namespace

BumpForm bumpForm() {
    if (!haveUnits()) return BumpForm::EmbossPasses;
    if (GlCaps.dot3 && GlCaps.combine) return BumpForm::Dot3;
    if (GlCaps.combine || GlCaps.add) return BumpForm::EmbossOnePass;
    return BumpForm::EmbossPasses;
}

void drawBumpPasses(Object& o, const ObjectDrawState& state) {
    if (!objectDrawable(o)) return;
    switch (bumpForm()) {
    case BumpForm::Dot3: drawDot3(o, state); break;
    case BumpForm::EmbossOnePass: drawEmbossOnePass(o, state); break;
    case BumpForm::EmbossPasses: drawEmbossPasses(o, state); break;
    }
}
