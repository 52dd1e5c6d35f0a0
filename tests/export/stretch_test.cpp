// A stretch rendered on its own shows exactly the pictures of a run from the start,
// for boundaries inside each effect that remembers: move-list feedback and screen
// grabs, a sprite explosion, the portal's grab, fur lag, the soft body, particles
// with flare fading, and a held snapshot under particles.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "platform/png_io.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {
// Boundaries are seconds times this rate, and frame numbers are divided by it to give the --from
// and --to times.
constexpr int FrameRate = 60;
// Whole and stretch runs share this window, so their frames compare byte for byte.
constexpr const char* Window = "160x120";
// Frames compared after each boundary.
constexpr int Compared = 15;

fs::path productionDir() { return fs::path(GLTOLV_BINARY_DIR) / "production"; }
std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }

// Writes one PNG per frame of the span into out; stderr joins stdout in log, timeout stops a run
// after 600 seconds, and the exit status is returned.
int runFrames(const fs::path& out, const std::string& from, const std::string& to, std::string& log) {
    return runCommand("cd " + quote(productionDir()) + " && GLTOLV_NO_DIALOGS=1 timeout 600 " + GLTOLV_PLAYER +
                          " --window " + Window + " --frames " + quote(out) + " --from " + from + " --to " + to +
                          " 2>&1",
                      &log);
}

// A failed read marks the test failed but continues, returning an empty vector.
std::vector<uint8_t> pixels(const fs::path& file) {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    std::string error;
    EXPECT_TRUE(readPng(file.string(), 3, w, h, rgb, error)) << file << ": " << error;
    return rgb;
}

// Index 42 gives frame_000042.png; index i in a stretch's directory is read as the i-th frame from
// its --from time.
fs::path frameFile(const fs::path& dir, int index) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", index);
    return dir / name;
}
}  // namespace

TEST(Stretches, EqualTheRunFromTheStartInsideEveryEffectThatRemembers) {
    struct Boundary {
        const char* what;
        int frame;
    };
    const std::vector<Boundary> boundaries = {
        {"the nebula's move list and its screen grabs", 7 * FrameRate},
        {"the shards' explosion", 31 * FrameRate},
        {"the portal's grab", 40 * FrameRate},
        {"the fur's lag rings", 85 * FrameRate},
        {"the jelly's fall", 91 * FrameRate},
        {"the flight's particles and flare fading", 105 * FrameRate},
        {"the held snapshot under the petals", 130 * FrameRate},
    };
    const fs::path dir = makeTempDir("stretches");
    // Boundaries must stay ascending: the whole run ends at 130 × 60 + 15 = 7815, which is 130.25
    // seconds.
    const int end = boundaries.back().frame + Compared;
    std::string log;
    ASSERT_EQ(runFrames(dir / "whole", "0", std::to_string(double(end) / FrameRate), log), 0) << log;

    // Two stretches at a time: each catches up on its own.
    std::vector<std::future<std::pair<int, std::string>>> runs;
    // Deferred launches start no player until get is called.
    for (const Boundary& b : boundaries)
        runs.push_back(std::async(std::launch::deferred, [&dir, b] {
            std::string out;
            const int rc = runFrames(dir / std::to_string(b.frame), std::to_string(double(b.frame) / FrameRate),
                                     std::to_string(double(b.frame + Compared) / FrameRate), out);
            return std::make_pair(rc, out);
        }));
    // runs[i] runs here while an async thread calls get on runs[i + 1]; the seventh boundary has
    // no partner, so second stays invalid.
    for (size_t i = 0; i < runs.size(); i += 2) {
        auto second = i + 1 < runs.size() ? std::async(std::launch::async, [&] { return runs[i + 1].get(); })
                                           : std::future<std::pair<int, std::string>>{};
        const auto [rc, out] = runs[i].get();
        // If this returns, the std::async future still waits in its destructor for the partner,
        // which uses i and runs by reference.
        ASSERT_EQ(rc, 0) << boundaries[i].what << "\n" << out;
        if (second.valid()) {
            const auto [rc2, out2] = second.get();
            ASSERT_EQ(rc2, 0) << boundaries[i + 1].what << "\n" << out2;
        }
    }
    for (const Boundary& b : boundaries) {
        SCOPED_TRACE(b.what);
        const fs::path stretch = dir / std::to_string(b.frame);
        for (int i = 0; i < Compared; ++i) {
            const std::vector<uint8_t> got = pixels(frameFile(stretch, i));
            ASSERT_FALSE(got.empty());
            EXPECT_TRUE(got == pixels(frameFile(dir / "whole", b.frame + i))) << "frame " << b.frame + i;
        }
    }
    // Reached only when no assertion returned early, so a failing run leaves its frames on disk.
    fs::remove_all(dir);
}
