// The player's command line: options, and the one optional start time in seconds.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct PlayerOptions {
    bool help = false;
    bool displayGiven = false;       // --window or --fullscreen was given
    bool settingsGiven = false;      // any option that replaces a launcher choice
    int32_t width = 800, height = 600, bits = 32;
    bool fullScreen = false;
    int32_t sound = 0;               // 0 default, 1 none, 2 desktop server, 3 hardware device
    bool compression = false;
    bool trilinear = false;
    int32_t textureDepth = 0;
    std::vector<std::string> withoutExtensions;
    std::optional<bool> debugAnswer;  // --debug yes|no: answers the development-mode question
    bool snapshot = false;
    int32_t snapshotFrame = 0;
    std::string snapshotPath;
    bool exportVideo = false;        // --export OUT.mp4
    bool exportFrames = false;       // --frames DIR
    std::string exportPath;
    bool fromGiven = false, toGiven = false;
    double fromSeconds = 0, toSeconds = 0;

    // Rendering without real time: every frame with the frame clock, no sound output.
    bool offline() const { return snapshot || exportVideo || exportFrames; }
    std::vector<std::string> positional;  // words that are not options
};

// Parses argv[1..]. Returns false with a message in `error` for a bad option.
bool parsePlayerOptions(int argc, char** argv, PlayerOptions& options, std::string& error);

// The text printed by --help.
std::string playerUsage();
