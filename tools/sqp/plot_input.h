// What the timeline picture is drawn from: a script file or timeline source read
// into the script model, the names of its sections, and the music's loudness over
// time. Drawing it is timeline_plot.h's job.
#pragma once
#include <string>
#include <vector>

#include "timeline/script.h"

struct PlotInput {
    TimelineScript script;
    // One name per marker when the source names them (the comment line right above
    // its first `markers` line, one word per marker); empty otherwise.
    std::vector<std::string> sectionNames;
    double barSeconds = 0;             // length of a bar; 0 when unknown (no bar axis)
    double loudnessStep = 0.1;         // seconds per loudness value
    std::vector<float> loudnessDb;     // RMS per step from 0 s, dBFS; empty without music
};

// Reads SCRIPT: a script file (.sqp) as it is, anything else as timeline source,
// compiled. False with `error` naming the file and what is wrong.
bool loadPlotScript(const std::string& path, PlotInput& input, std::string& error);

// The section names a timeline source gives its markers: the words of the comment
// line directly above the first `markers` (or `marker`) line, when there are as many
// words as `markerCount`. Empty otherwise.
std::vector<std::string> sourceSectionNames(const std::string& source, size_t markerCount);

// RMS loudness of interleaved stereo per `stepSeconds`, in dBFS, at least -90.
std::vector<float> loudnessPerStep(const std::vector<float>& stereo, int rate, double stepSeconds);

// Decodes MP3 and fills input.loudnessDb. False with `error` when it cannot be read.
bool loadPlotMusic(const std::string& path, PlotInput& input, std::string& error);
