// The graphics state that never changes after start-up, reshape and idle.
#include "app/gl_setup.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include "app/scaled_screen.h"
#include "app/shell.h"
#include "core/graphics.h"

namespace {
// The size the toolkit last reported; 0 until it has.
int32_t ReportedWidth = 0, ReportedHeight = 0;

void toolkitReshape(int width, int height) {
    // A desktop-sized window that shows a smaller drawing scaled up: everything that
    // draws sees the drawing's size.
    setScaledWindowSize(width, height);
    if (scaledDrawing()) {
        width = scaledDrawingWidth();
        height = scaledDrawingHeight();
    }
    ReportedWidth = width;
    ReportedHeight = height;
    reshapeCallback(width, height);
}
}  // namespace

int32_t windowWidth() {
    if (ReportedWidth > 0 && ReportedHeight > 0) return ReportedWidth;
    return scaledDrawing() ? scaledDrawingWidth() : glutGet(GLUT_WINDOW_WIDTH);
}

int32_t windowHeight() {
    if (ReportedWidth > 0 && ReportedHeight > 0) return ReportedHeight;
    return scaledDrawing() ? scaledDrawingHeight() : glutGet(GLUT_WINDOW_HEIGHT);
}

void setFixedState() {
    glutSetCursor(GLUT_CURSOR_NONE);
    if (GlCaps.hardwareAccelerated) glShadeModel(GL_SMOOTH);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    if (GlCaps.textureCompression) glHint(GL_TEXTURE_COMPRESSION_HINT_ARB, GL_NICEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DITHER);
    glutReshapeFunc(toolkitReshape);
    glutIdleFunc(idleCallback);
    glutWindowStatusFunc(windowStatusCallback);
}

void reshapeCallback(int width, int height) {
    GLint mode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    if (height == 0) height = 1;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The fixed aspect is multiplied in single precision, as it always was.
    double aspect = Projection.fixedAspect ? float(FixedProjectionAspect) * Projection.aspectMultiplier
                                        : static_cast<double>(width) / height * Projection.aspectMultiplier;
    gluPerspective(Projection.fieldOfView, aspect, ProjectionNear, Projection.farDistance);
    glMatrixMode(static_cast<GLenum>(mode));
}

namespace {
bool WindowUnseen = false;
void (*FrameDriver)() = nullptr;
}  // namespace

void setFrameDriver(void (*frame)()) { FrameDriver = frame; }

void windowStatusCallback(int state) { WindowUnseen = state == GLUT_HIDDEN || state == GLUT_FULLY_COVERED; }

void idleCallback() {
    if (WindowUnseen && FrameDriver)
        FrameDriver();
    else
        glutPostRedisplay();
}
