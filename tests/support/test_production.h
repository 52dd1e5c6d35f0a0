// A small production for tests that run the real player: model sources compiled by
// the tool into stage/models/NAME.3ds, the timeline compiled into stage/scr, the
// definition file, all packed as DIR/quoril.dat beside a silent MP3.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

// A path as one argument of a shell command.
inline std::string shellQuote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// Empty when the production was built; otherwise the step that failed and its output.
inline std::string buildTestProduction(const std::filesystem::path& dir,
                                       const std::vector<std::pair<std::string, std::string>>& models,
                                       const std::string& timeline, const std::string& definition,
                                       double musicSeconds) {
    namespace fs = std::filesystem;
    fs::create_directories(dir / "stage" / "scr");
    fs::create_directories(dir / "stage" / "models");
    const std::string tool = GLTOLV_TOOL;
    std::string out;
    for (const auto& [name, text] : models) {
        std::ofstream(dir / (name + ".model")) << text;
        if (runCommand(tool + " model " + shellQuote(dir / (name + ".model")) + " " +
                           shellQuote(dir / "stage" / "models" / (name + ".3ds")),
                       &out) != 0)
            return "model " + name + ": " + out;
    }
    std::ofstream(dir / "timeline.tls") << timeline;
    std::ofstream(dir / "stage" / "scr" / "scriptqr.ini", std::ios::binary) << definition;
    if (runCommand(tool + " sqp compile " + shellQuote(dir / "timeline.tls") + " " + shellQuote(dir / "stage" / "scr" / "script.sqp"),
                   &out) != 0)
        return "sqp compile: " + out;
    if (runCommand(tool + " pack " + shellQuote(dir / "quoril.dat") + " " + shellQuote(dir / "stage"), &out) != 0)
        return "pack: " + out;
    if (!writeSineMp3((dir / "quoril.mp3").string(), musicSeconds, 0, 0)) return "cannot write quoril.mp3";
    return "";
}
