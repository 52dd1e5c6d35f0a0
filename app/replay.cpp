// The catching-up run before a stretch and the scan that decides what it draws.
#include "app/replay.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/frame.h"
#include "app/shell.h"
#include "core/clock.h"
#include "platform/sound.h"
#include "render/flare_watch.h"

namespace {
constexpr const char* ScanVariable = "GLTOLV_CARRY_SCAN";
constexpr const char* FullFlaresVariable = "GLTOLV_FULL_FLARES";
// Frames of a scene's flares drawn for real before a stretch: enough for lights that
// stay in or out of sight to settle, with room for a few changes between.
constexpr int32_t DefaultFlareSettle = FlareSettleOut + FlareSettleIn;

// argv for execv: the words, then a null.
std::vector<char*> wordPointers(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return argv;
}

// One frame as a run from the start has it, for nobody to see.
void runUnseen(int32_t frame, bool draw) {
    PreviousFrame = CurrentFrame;
    CurrentFrame = frame;
    const int32_t p = frameToMs(frame);
    soundSetClockMs(p);
    carryBeginFrame(frame);
    flareWatchSetFrame(draw ? FlareFrame::Drawn : FlareFrame::Unseen);
    if (!draw) glEnable(GL_RASTERIZER_DISCARD);
    requestNoPresent();
    drawFrame(p);
    if (!draw) glDisable(GL_RASTERIZER_DISCARD);
}

// Whether this context can skip rasterising (OpenGL 3.0).
bool rasterOffWorks() {
    while (glGetError() != GL_NO_ERROR) {
    }
    glEnable(GL_RASTERIZER_DISCARD);
    const bool ok = glGetError() == GL_NO_ERROR && glIsEnabled(GL_RASTERIZER_DISCARD);
    glDisable(GL_RASTERIZER_DISCARD);
    while (glGetError() != GL_NO_ERROR) {
    }
    return ok;
}
}  // namespace

ReplayReport replayBefore(int32_t first, const std::vector<FrameRange>& drawn) {
    ReplayReport r;
    const auto start = std::chrono::steady_clock::now();
    r.rasterOff = rasterOffWorks();
    flareWatchReset();
    CurrentFrame = 0;
    size_t next = 0;
    for (int32_t f = 0; f < first; ++f) {
        while (next < drawn.size() && drawn[next].last < f) ++next;
        const bool draw = !r.rasterOff || (next < drawn.size() && drawn[next].first <= f);
        runUnseen(f, draw);
        r.drawn += draw ? 1 : 0;
        ++r.frames;
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
}

CarryLog scanCarry(int32_t last) {
    CarryLog log;
    carryRecordInto(&log);
    CurrentFrame = 0;
    for (int32_t f = 0; f <= last; ++f) runUnseen(f, false);
    carryRecordInto(nullptr);
    return log;
}

int32_t flareSettleFrames() {
    // Set by a stretch that found its flares still unsettled and runs again.
    const char* v = std::getenv(FullFlaresVariable);
    return v && *v ? 0 : DefaultFlareSettle;
}

void restartWithFullFlares(const std::vector<std::string>& arguments) {
    // Without the plan's frames: the copy scans for itself.
    std::vector<std::string> words;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--replay-draw") {
            ++i;
            continue;
        }
        words.push_back(arguments[i]);
    }
    std::vector<char*> argv = wordPointers(words);
    setenv(FullFlaresVariable, "1", 1);
    std::fflush(nullptr);
    execv("/proc/self/exe", argv.data());
}

std::string carryScanRequest() {
    const char* v = std::getenv(ScanVariable);
    return v ? v : "";
}

bool scanCarryInChild(const std::vector<std::string>& arguments, CarryLog& log, std::string& error) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string folder = (base / "gltolv-scan-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        error = "cannot make a private folder for the scan under the temporary folder";
        return false;
    }
    const std::string file = folder + "/carry.log";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv(ScanVariable, file.c_str(), 1);
        std::vector<std::string> words = arguments;
        std::vector<char*> argv = wordPointers(words);
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::filesystem::remove_all(folder, ec);
        error = "the run that finds what the stretch needs from before it failed";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove_all(folder, ec);
    if (!parseCarryLog(text.str(), log)) {
        error = "the run that finds what the stretch needs from before it left no readable log";
        return false;
    }
    return true;
}
