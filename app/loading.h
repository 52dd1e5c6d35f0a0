// The loading sequence: one stage per display callback behind a progress screen,
// ending with the start time, the music start and the clock synchronisation.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "textures/material_pixels.h"

constexpr const char* DefinitionFileName = "scr\\scriptqr.ini";
constexpr const char* TimelineFileName = "scr\\script.sqp";

// Runs the stage LoadStage names, then draws the progress screen (which advances LoadStage).
void loadingStep();

// Draws the caption, the credit line and LoadStage + 1 squares; LoadStage += 1.
void drawProgressScreen();

// Start frame for the start-time text when exactly one was given: nearest(t x FrameRate),
// or 0 when that is negative or not below endFrame. Ends the program when the text
// is not a number.
int32_t startFrameFromArgument(const char* text, int32_t scriptStartFrame, int32_t endFrame);

// Makes the materials' pixels (texture programs, pictures) on a thread of their own
// from now on: they need no display, so they are made while the window and the
// driver come up. The data package must be open first, and nothing else may read
// files until stage 1 takes the pixels.
void prepareMaterialsInBackground();
// Waits for that thread and hands over what it made (nothing when it never ran).
std::vector<MaterialPixels> takePreparedMaterials();

// Where the music is read from (default "quoril.mp3" in the working directory).
void setMusicFile(const std::string& path);

// Opens the sound output and the music ("quoril.mp3") on a thread of their own, so
// that the progress screen and the loading stages need not wait for them; the
// music loops in development mode.
void startSoundInBackground(bool loopMusic);

// Waits for that thread and reports what failed as the player always has: no
// output is fatal, no music ends the program. Stage 5 calls it before the music
// starts.
void waitForSound();

// Stage 5.
void finishLoading();
