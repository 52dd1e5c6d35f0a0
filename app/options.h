// The player's command line: options, and the one optional start time in seconds.
// One table row per option drives both the parser and the --help text.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/graphics.h"
#include "core/man_page.h"

struct PlayerOptions {
    bool help = false;
    bool manual = false;             // --man: the manual page on standard output
    bool displayGiven = false;       // --window or --fullscreen was given
    bool settingsGiven = false;      // any option that replaces a launcher choice
    int32_t width = 800, height = 600, bits = 32;
    bool fullScreen = false;
    SoundOutputChoice sound = SoundOutputChoice::Default;
    bool compression = false;
    bool trilinear = false;
    TextureDepth textureDepth = TextureDepth::Default;
    std::vector<std::string> withoutExtensions;
    std::optional<bool> debugAnswer;  // --debug yes|no: answers the development-mode question
    bool snapshot = false;
    int32_t snapshotFrame = 0;
    std::string snapshotPath;
    std::string statsPath;           // --stats OUT.json (with --snapshot); empty: none
    bool exportVideo = false;        // --export OUT.mp4
    bool exportFrames = false;       // --frames DIR
    std::string exportPath;
    bool videoOnly = false;          // --video-only: the pictures without the music
    bool lossless = false;           // --lossless: FFV1 in Matroska, every pixel kept
    bool replayDrawGiven = false;    // --replay-draw FRAMES: the frames before --from to draw
    std::string replayDraw;
    bool exportPlan = false;         // --export-plan N [DIR]
    int32_t planStretches = 0;
    std::string planFolder;          // where the stretches' files go; empty: the working folder
    bool fromGiven = false, toGiven = false;
    double fromSeconds = 0, toSeconds = 0;
    bool benchmark = false;          // --benchmark [OUT.json]
    std::string benchmarkPath;       // empty: the table only
    bool fill = false;               // --fill (with --benchmark)

    std::string dataFolder;          // --data DIR: the production's folder; empty: search

    bool dumpScenes = false;         // --dump-scenes OUT.json
    std::string dumpScenesPath;

    // Rendering without real time: every frame with the frame clock, no sound output.
    bool offline() const { return snapshot || exportVideo || exportFrames || dumpScenes || exportPlan; }
    std::vector<std::string> positional;  // words that are not options
};

// Stores an option's values (one per word of its argument) in the options;
// false with a message in `error` for a bad value.
using PlayerOptionSetter = bool (*)(const std::vector<std::string>& values, PlayerOptions& options,
                                    std::string& error);

// One option of the command line.
struct PlayerOptionRow {
    const char* name;        // "--window"
    const char* alias;       // a second spelling ("-h"), or nullptr
    const char* argument;    // the words it takes, as --help shows them ("FRAME OUT.png"); "" for none;
                             // a word in brackets ("[OUT.json]") may be left out
    const char* help;        // lines after the first start with '\n'
    bool replacesLauncher;   // a launcher choice: giving it skips the launcher
    PlayerOptionSetter set;
};

// Every option, in the order --help lists them.
std::span<const PlayerOptionRow> playerOptionTable();

// Parses argv[1..]. Returns false with a message in `error` for a bad option.
bool parsePlayerOptions(int argc, char** argv, PlayerOptions& options, std::string& error);

// The text printed by --help, built from the option table.
std::string playerUsage();

// The manual page printed by --man, built from the same table and texts.
ManPage playerManPage();
