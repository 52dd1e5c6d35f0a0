// What the production tests read: the built quoril.dat (through the player's own
// package, file and script readers), the files its definition file names, and
// snapshots of frames rendered by the real player in the build's production folder.
#pragma once
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "timeline/script.h"

namespace prodtest {

// The music's grid: a beat is 28 frames, a bar 112.
constexpr int32_t BeatFrames = 28;
constexpr int32_t BarFrames = 4 * BeatFrames;
// First frame of bar n (counted from 1) and of its beat b (counted from 1).
constexpr int32_t barFrame(int32_t bar, int32_t beat = 1) { return (bar - 1) * BarFrames + (beat - 1) * BeatFrames; }

// The folder the build makes the production in (quoril.dat and quoril.mp3).
std::filesystem::path productionDir();

// True when quoril.dat is there and opens; otherwise `why` says what to build.
bool openBuiltPackage(std::string& why);
// The names of the package's members as stored, in archive order.
std::vector<std::string> packageMembers();
// The bytes of a member, read the way the player reads it (empty when missing).
std::vector<uint8_t> readMember(const std::string& name);

// A resource name compared the way the player compares them: upper case, "/".
std::string resourceKey(const std::string& name);

// The files the definition file names, as resource keys, read with the player's
// line rules. Sections whose files this reader does not know are listed in
// `unknownSections` so that a test can refuse them instead of missing files.
struct DefinitionFiles {
    std::set<std::string> files;
    std::set<std::string> texPrograms;
    std::set<std::string> unknownSections;
    std::set<std::string> sprites, moveLists, materials;
    // The model files of the scenes ([3DS] SCENENAME and terrain models), in file order.
    std::vector<std::string> models;
};
DefinitionFiles readDefinitionFiles(const std::vector<uint8_t>& definition);

// The timeline script of the package, loaded with the player's loader.
const TimelineScript& packagedTimeline();

// An RGB snapshot of one frame, rows top to bottom.
struct Snapshot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // Mean luminance (0..255) of the rectangle of fractions [x0, x1) x [y0, y1),
    // measured from the top left.
    double meanLuma(double x0, double y0, double x1, double y1) const;
};
constexpr int SnapshotWidth = 320, SnapshotHeight = 240;
// Renders timeline frame `frame` with the real player (cached per frame); fails the
// calling test when the player does not give a picture.
const Snapshot& snapshot(int32_t frame);

// Mean absolute difference per channel of two snapshots of the same size.
double meanDifference(const Snapshot& a, const Snapshot& b);
// Standard deviation of the luminance: near 0 for a blank (one-colour) picture.
double lumaSpread(const Snapshot& s);

// Where a sprite is at a frame, as the timeline's ANIMATE commands put it: the last
// ANIMATE naming it (exactly) on the tracks active at the frame, in drawing order.
// Fractions of the frame from the top left, before any rotation; found false when
// no track animates it.
struct SpriteRect {
    bool found = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
SpriteRect animatedSpriteRect(const TimelineScript& script, const std::string& sprite, int32_t frame);

}  // namespace prodtest
