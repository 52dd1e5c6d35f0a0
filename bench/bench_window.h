// The window the GL benchmarks draw into: opened once per program, with depth and
// stencil, on a private X server when there is no display.
#pragma once
#include <GL/freeglut.h>

#include <cstdlib>

#include "platform/display.h"

// True the one time it opens the window.
inline bool openBenchWindow(const char* title, int width, int height) {
    static bool open = false;
    if (open) return false;
    if (!ensureDisplay(width, height)) std::exit(1);
    initToolkit(nullptr, nullptr);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_STENCIL);
    glutInitWindowSize(width, height);
    glutCreateWindow(title);
    glutDisplayFunc([] {});
    for (int i = 0; i < 20; ++i) glutMainLoopEvent();
    open = true;
    return true;
}
