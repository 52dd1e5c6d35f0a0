// The map passes of the object renderer: base texture, environment map (sphere or
// linear), gloss map, toon ramp and silhouette, each in a single-pass form with two
// texture units and the combiner (or add) where the driver has them, and in
// separate blended passes where it does not.
#include <GL/gl.h>
#include <GL/glext.h>

#include "core/graphics.h"
#include "core/carry_log.h"
#include "render/object_passes.h"

namespace {

void bindWithMode(GLenum target, GLuint texture, GLenum mode) {
    glBindTexture(target, texture);
    carryNoteTexture(texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(mode));
}

void texGenOff() {
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
}

// Environment coordinates generated on the active unit.
void environmentTexGen(const Object& o) {
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    if (o.effects.envMap.linear) {
        const GLfloat s[4] = {o.effects.envMap.planeS[0], o.effects.envMap.planeS[1], o.effects.envMap.planeS[2], 0.0f};
        const GLfloat t[4] = {o.effects.envMap.planeT[0], o.effects.envMap.planeT[1], o.effects.envMap.planeT[2], 0.0f};
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        glTexGenfv(GL_S, GL_OBJECT_PLANE, s);
        glTexGenfv(GL_T, GL_OBJECT_PLANE, t);
    } else {
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    }
}

// Unit 1 on (client and server) with its coordinate array and 2D texturing; the
// array points at the primary coordinates so it never reads a stale pointer.
void enterUnit1(const Object& o, const ObjectDrawState& state) {
    selectUnit(state, 1);
    setObjectCoordinates(o, TexCoordChoice::Primary);
    glEnable(GL_TEXTURE_2D);
}

void leaveUnit1(const ObjectDrawState& state) {
    texGenOff();
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    selectUnit(state, 0);
}

void restoreBlendAndDepth(const ObjectDrawState& state) {
    state.known.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    glBlendFunc(GLenum(state.known.blendSrc), GLenum(state.known.blendDst));
    glDepthMask(state.known.depthMask ? GL_TRUE : GL_FALSE);
}

void blendOffDepthOn() {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

}  // namespace

void drawBase(Object& o, ObjectDrawState& state) {
    if (!o.effects.textureMap.on || o.effects.glossMap.on) return;
    bindWithMode(GL_TEXTURE_2D, state.baseTexture, state.baseTextureEnv);
    if (!o.effects.envMap.on) {
        drawArrays(o, *state.positions, TexCoordChoice::Primary);
        return;
    }
    setObjectArrays(o, *state.positions, TexCoordChoice::Primary);
    if (state.multitexture && (state.combine || state.add)) {
        // The environment pass draws both maps at once.
        enterUnit1(o, state);
        state.unit1Ready = true;
        return;
    }
    drawObjectElements(o);
}

void drawEnvironment(Object& o, ObjectDrawState& state) {
    environmentTexGen(o);
    if (o.effects.textureMap.on || o.effects.bump.on) {
        glEnable(GL_BLEND);
        if (o.effects.bump.on)
            glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
        else
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glDepthMask(GL_FALSE);
    }
    bindWithMode(GL_TEXTURE_2D, o.effects.envMap.texture, o.effects.envMap.env);

    if (!o.effects.glossMap.on || o.effects.textureMap.on) {
        if (!o.effects.textureMap.on && !o.effects.bump.on) {
            drawArrays(o, *state.positions, TexCoordChoice::None);
        } else if (o.effects.textureMap.on && state.unit1Ready) {
            // Texture map x lighting + environment map in one pass.
            restoreBlendAndDepth(state);
            if (state.add) {
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
            } else {
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
                glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_ADD);
            }
            drawObjectElements(o);
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_MODULATE);
            leaveUnit1(state);
            state.unit1Ready = false;
        } else {
            glDisable(GL_FOG);
            drawArrays(o, *state.positions, TexCoordChoice::None);
        }
        if (o.effects.textureMap.on || o.effects.bump.on) blendOffDepthOn();
        texGenOff();
        return;
    }

    // Gloss without a texture map: the environment map goes under the gloss map.
    if (o.effects.bump.on) {
        setObjectCoordinates(o, TexCoordChoice::Primary);
    } else {
        setObjectArrays(o, *state.positions, TexCoordChoice::Primary);
    }
    if (!state.multitexture || !state.combine) {
        glDisable(GL_FOG);
        drawObjectElements(o);
        return;
    }
    if (o.effects.bump.on) glEnable(GL_LIGHTING);
    texGenOff();
    bindWithMode(GL_TEXTURE_2D, o.effects.glossMap.texture, o.effects.glossMap.env);
    enterUnit1(o, state);
    state.unit1Ready = true;
}

void drawGloss(Object& o, ObjectDrawState& state) {
    if (state.unit1Ready) {
        // environment x (1 - gloss alpha) + gloss x gloss alpha.
        environmentTexGen(o);
        glBindTexture(GL_TEXTURE_2D, o.effects.envMap.texture);
        carryNoteTexture(o.effects.envMap.texture);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_INTERPOLATE_ARB);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB_ARB, GL_PREVIOUS_ARB);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB_ARB, GL_ONE_MINUS_SRC_ALPHA);
        drawObjectElements(o);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB_ARB, GL_CONSTANT_ARB);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB_ARB, GL_SRC_ALPHA);
        leaveUnit1(state);
        state.unit1Ready = false;
    } else {
        bindWithMode(GL_TEXTURE_2D, o.effects.glossMap.texture, o.effects.glossMap.env);
        texGenOff();
        if (o.effects.bump.on) glEnable(GL_LIGHTING);
        if (state.known.fog) glEnable(GL_FOG);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        drawArrays(o, *state.positions, TexCoordChoice::Primary);
    }
    blendOffDepthOn();
}

void drawToon(Object& o, ObjectDrawState& state) {
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_1D);
    bindWithMode(GL_TEXTURE_1D, o.effects.toon.ramp, o.effects.toon.env);
    if (o.effects.envMap.on) {
        glEnable(GL_BLEND);
        glBlendFunc(o.effects.toon.blendSrc, o.effects.toon.blendDst);
        glColor4f(1, 1, 1, 1);
    }
    drawArrays(o, *state.positions, TexCoordChoice::Primary);
    if (o.effects.envMap.on) glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_1D);
}

void drawSilhouette(Object& o, const ObjectDrawState& state) {
    if (state.known.fog) glEnable(GL_FOG);
    glColor4f(0, 0, 0, 1);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glCullFace(GL_FRONT);
    glLineWidth(GLfloat(o.effects.silhouette.width));
    glPolygonMode(GL_BACK, GL_LINE);
    if (o.effects.silhouette.smooth) {
        // The hint is the one setting of the player's fixed state that differs
        // between the loading screen's wake and a fresh context: kept as found.
        glPushAttrib(GL_HINT_BIT);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        glEnable(GL_LINE_SMOOTH);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    drawImmediate(o, *state.positions, TexCoordChoice::None);
    if (o.effects.silhouette.smooth) {
        glDisable(GL_LINE_SMOOTH);
        glDisable(GL_BLEND);
        glPopAttrib();
    }
    glPolygonMode(GL_BACK, GL_FILL);
    glLineWidth(1.0f);
    glCullFace(GL_BACK);
}
