// Implementation of the shared test fixtures.
#include "test_support.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>
#include <lame/lame.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/display.h"

namespace {
// GLUT window id, zero until the first ensureGlWindow call creates the window; every later call
// only resizes it.
int g_window = 0;

// Runs the GLUT event loop twenty times with 5 ms pauses, about 100 ms in all, so a map or resize
// has time to be processed.
void pumpEvents() {
    for (int i = 0; i < 20; ++i) {
        glutMainLoopEvent();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Folders made by makeTempDir; a function-local static, so the list exists whenever makeTempDir or
// removeTempDirs first touches it.
std::vector<std::filesystem::path>& tempDirs() {
    static std::vector<std::filesystem::path> dirs;
    return dirs;
}

// Mesa's software renderer can crash in the exit-time destructors of a process
// that drew bitmap text (it compiles a shader after its compiler's statics are
// gone). A program with a GL window therefore ends right after the last test,
// with the tests' verdict, without running those destructors.
class EndWithoutDestructors : public ::testing::EmptyTestEventListener {
    void OnTestProgramEnd(const ::testing::UnitTest& unit) override {
        std::fflush(stdout);
        std::fflush(stderr);
        // std::_Exit flushes nothing and runs no destructors, hence the explicit flushes; the exit
        // status is 0 only when the whole run passed.
        std::_Exit(unit.Passed() ? 0 : 1);
    }
};

void removeTempDirs() {
    // The error_code overload keeps a failed removal from throwing during process exit.
    std::error_code ec;
    for (const auto& d : tempDirs()) std::filesystem::remove_all(d, ec);
}
}  // namespace

void ensureGlWindow(int width, int height) {
    if (!g_window) {
        if (!ensureDisplay(width, height)) std::abort();
        initToolkit(nullptr, nullptr);
        glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_STENCIL);
        glutInitWindowSize(width, height);
        g_window = glutCreateWindow("glTOLV test");
        // Appended last, so the result printer has written everything before it.
        ::testing::UnitTest::GetInstance()->listeners().Append(new EndWithoutDestructors);
        // freeglut needs a display callback registered before it processes the window's events.
        glutDisplayFunc([] {});
        pumpEvents();
        return;
    }
    // A window already at the requested size is left alone and only gets its viewport reset.
    if (glutGet(GLUT_WINDOW_WIDTH) != width || glutGet(GLUT_WINDOW_HEIGHT) != height) {
        glutReshapeWindow(width, height);
        // Waits up to 100 rounds of pumpEvents, roughly ten seconds, for the window to report the
        // new size.
        for (int i = 0; i < 100 && (glutGet(GLUT_WINDOW_WIDTH) != width || glutGet(GLUT_WINDOW_HEIGHT) != height);
             ++i)
            pumpEvents();
        // The GL driver picks up the new drawable size at the next buffer swap.
        glutSwapBuffers();
        glFinish();
        pumpEvents();
    }
    // Only the resize path reaches this; a newly created window returns earlier with GL's default
    // viewport.
    glViewport(0, 0, width, height);
}

uint32_t makeSolidTexture(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // Four RGBA texels, 8 bytes per row, which fits the default unpack alignment of 4.
    const uint8_t px[16] = {r, g, b, a, r, g, b, a, r, g, b, a, r, g, b, a};
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
}

std::vector<uint8_t> readBackBuffer(int x, int y, int width, int height) {
    // Three bytes per pixel; pack alignment 1 stops row padding, e.g. a 1-pixel-wide read would
    // otherwise pad each 3-byte row to 4.
    std::vector<uint8_t> px(static_cast<size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    return px;
}

bool writeSineMp3(const std::string& path, double seconds, double frequency, double amplitude) {
    const int rate = 44100;
    lame_global_flags* lame = lame_init();
    if (!lame) return false;
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, 2);
    lame_set_brate(lame, 192);
    lame_set_quality(lame, 5);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "w+b");
    if (!f) {
        lame_close(lame);
        return false;
    }
    const int chunk = 4096;
    std::vector<short> left(chunk), right(chunk);
    // Sized by the worst-case output bound for encoding `chunk` samples at once.
    std::vector<unsigned char> mp3(static_cast<size_t>(1.25 * chunk + 7200));
    long total = static_cast<long>(seconds * rate);
    for (long done = 0; done < total;) {
        // The last chunk may be short: 0.1 s gives 4410 samples, a chunk of 4096 and then 314.
        int n = static_cast<int>(std::min<long>(chunk, total - done));
        for (int i = 0; i < n; ++i) {
            // Frequency 0 makes every sample sin(0) = 0, i.e. silence.
            double v = amplitude * 32767.0 * std::sin(2 * M_PI * frequency * (done + i) / rate);
            left[i] = right[i] = static_cast<short>(std::lround(v));
        }
        int bytes = lame_encode_buffer(lame, left.data(), right.data(), n, mp3.data(), static_cast<int>(mp3.size()));
        // Zero means LAME is still buffering; a negative error code is dropped without failing.
        if (bytes > 0) std::fwrite(mp3.data(), 1, static_cast<size_t>(bytes), f);
        done += n;
    }
    // Writes the frames still held inside the encoder.
    int bytes = lame_encode_flush(lame, mp3.data(), static_cast<int>(mp3.size()));
    if (bytes > 0) std::fwrite(mp3.data(), 1, static_cast<size_t>(bytes), f);
    // The info tag tells decoders the exact length (encoder delay and padding).
    lame_mp3_tags_fid(lame, f);
    std::fclose(f);
    lame_close(lame);
    return true;
}

std::filesystem::path makeTempDir(const std::string& tag) {
    // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable NUL-terminated buffer.
    std::string tmpl = (std::filesystem::temp_directory_path() / ("gltolv-" + tag + "-XXXXXX")).string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) std::abort();
    // The cleanup handler is registered once, when the first folder is made.
    if (tempDirs().empty()) std::atexit(removeTempDirs);
    tempDirs().emplace_back(buf.data());
    return tempDirs().back();
}

int runCommand(const std::string& command, std::string* out) {
    // Merges stderr into the captured output.
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return -1;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    int status = pclose(p);
    if (out) *out = text;
    // -1 also covers a command that did not exit normally, such as one killed by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
