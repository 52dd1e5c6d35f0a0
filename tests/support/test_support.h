// Shared fixtures for the tests: a GL window on a (private) display, generated
// music files, and temporary folders.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Creates the test process's one GLUT window (RGBA, double buffer, depth, stencil)
// of width x height on the display (a private Xvfb when there is none), makes it
// current and lets it map. Later calls resize it instead.
void ensureGlWindow(int width, int height);

// Reads the back buffer (RGB, rows bottom to top, as GL gives them).
std::vector<uint8_t> readBackBuffer(int x, int y, int width, int height);

// A 2 x 2 texture of one RGBA colour, nearest filtering; the binding is left at 0.
uint32_t makeSolidTexture(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

// Writes an MP3 (44.1 kHz, stereo, libmp3lame) holding a sine of `frequency` Hz at
// `amplitude` (0..1 of full scale) for `seconds`; frequency 0 gives silence.
bool writeSineMp3(const std::string& path, double seconds, double frequency, double amplitude);

// A fresh empty folder under the system's temporary folder, removed at process exit.
std::filesystem::path makeTempDir(const std::string& tag);

// Runs a command line through the shell; returns its exit status, output in `out`.
int runCommand(const std::string& command, std::string* out = nullptr);
