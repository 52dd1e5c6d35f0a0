// Video export: renders every frame of a stretch of the production at FrameRate frames per
// second with the frame clock and hands the pictures to ffmpeg (or writes PNGs),
// with the matching stretch of the music.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/frame.h"

struct ExportRequest {
    std::string output;       // video file for ffmpeg, or a folder for PNG frames
    bool pngFrames = false;   // write OUTPUT/frame_000000.png ... instead of a video
    bool fromGiven = false, toGiven = false;
    double fromSeconds = 0, toSeconds = 0;
};

// First and one-past-last frame of the stretch, within the production's frames.
void exportFrameRange(const ExportRequest& request, int32_t startFrame, int32_t endFrame, int32_t& first,
                      int32_t& last);

// A captured picture as RGB rows top to bottom, the layout of PNG files.
void capturedToRgb(const CapturedFrame& frame, std::vector<uint8_t>& rgb);

// Renders the stretch (the display exists and loading is done or about to run).
// Returns the exit status; messages go to standard error.
int runExport(const ExportRequest& request);
