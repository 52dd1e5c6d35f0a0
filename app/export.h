// Video export: renders every frame of a stretch of the production at FrameRate frames per
// second with the frame clock and hands the pictures to ffmpeg (or writes PNGs),
// with the matching stretch of the music.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/frame.h"
#include "core/carry_log.h"

struct ExportRequest {
    std::string output;       // video file for ffmpeg, a folder for PNG frames, or a .wav for the music alone
    bool pngFrames = false;   // write OUTPUT/frame_000000.png ... instead of a video
    bool videoOnly = false;   // the video without the music
    bool lossless = false;    // FFV1 in Matroska instead of H.264
    bool replayDrawGiven = false;
    std::vector<FrameRange> replayDraw;  // frames before the stretch to draw (given by a plan)
    // The command line as given (program name first), for the copy of the program that
    // scans what a stretch needs and for the plan's commands.
    std::vector<std::string> arguments;
    bool fromGiven = false, toGiven = false;
    double fromSeconds = 0, toSeconds = 0;
};

// First and one-past-last frame of the stretch, within the production's frames.
void exportFrameRange(const ExportRequest& request, int32_t startFrame, int32_t endFrame, int32_t& first,
                      int32_t& last);

// A captured picture as RGB rows top to bottom, the layout of PNG files.
void capturedToRgb(const CapturedFrame& frame, std::vector<uint8_t>& rgb);

// Whether the output is the music alone (a .wav file).
bool exportsMusicOnly(const std::string& output);

// Renders the stretch (the display exists and loading is done or about to run). A
// stretch that starts after the first frame first catches up with the frames before
// it, so that its pictures are those of a run from the start.
// Returns the exit status; messages go to standard error.
int runExport(const ExportRequest& request);
