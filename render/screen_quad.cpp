/*
 * Sets up a 0..1 orthographic screen space by pushing both matrices, and draws a full-viewport
 * quad inside it; each pushScreenSpace needs a matching popScreenSpace.
 */
#include "render/screen_quad.h"

#include <GL/gl.h>
#include <GL/glu.h>

void pushScreenSpace() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0, 1, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void popScreenSpace() {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void drawScreenQuad() {
    pushScreenSpace();
    glBegin(GL_TRIANGLE_STRIP);
    glVertex3f(0, 1, 0);
    glVertex3f(0, 0, 0);
    glVertex3f(1, 1, 0);
    glVertex3f(1, 0, 0);
    glEnd();
    popScreenSpace();
}
