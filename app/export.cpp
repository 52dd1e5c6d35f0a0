// Frame-exact export of the production to a video or to numbered PNG files.
#include "app/export.h"

#include <GL/freeglut.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/frame.h"
#include "app/shell.h"
#include "core/clock.h"
#include "platform/png_io.h"
#include "platform/sound.h"
#include "timeline/script.h"

namespace {
constexpr int32_t SamplesPerFrame = 44100 / FrameRate;  // 735

// The encoder process and the pipe that feeds it raw RGB frames.
struct Encoder {
    pid_t pid = -1;
    int fd = -1;
};

bool writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool writeWav(const std::string& path, const std::vector<int16_t>& samples) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(44100);
    u32(44100 * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), bytes);
    return static_cast<bool>(out);
}

// Starts ffmpeg reading frames from a pipe; the arguments never pass through a shell.
Encoder startEncoder(const std::string& output, const std::string& wav, int width, int height) {
    int fds[2];
    Encoder e;
    if (pipe(fds) != 0) return e;
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    // "file:" keeps ffmpeg from reading the names as options or network protocols.
    std::string out = "file:" + output, audio = "file:" + wav;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[0], 0);
        close(fds[0]);
        close(fds[1]);
        execlp("ffmpeg", "ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt",
               "rgb24", "-s", size.c_str(), "-r", "60", "-i", "-", "-i", audio.c_str(), "-map", "0:v", "-map",
               "1:a", "-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p", "-c:a", "aac",
               "-b:a", "192k", "-shortest", out.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[0]);
    if (pid < 0) {
        close(fds[1]);
        return e;
    }
    e.pid = pid;
    e.fd = fds[1];
    return e;
}

int finishEncoder(Encoder& e) {
    if (e.fd >= 0) close(e.fd);
    int status = 0;
    if (e.pid > 0) waitpid(e.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

void progress(int32_t done, int32_t total, std::chrono::steady_clock::time_point start) {
    constexpr int Width = 30;
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double left = done > 0 ? elapsed / done * (total - done) : 0;
    int filled = total > 0 ? done * Width / total : Width;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(Width - filled), '.');
    int secs = static_cast<int>(std::lround(left));
    std::fprintf(stderr, "\rexport [%s] %d/%d frames, %d:%02d left ", bar.c_str(), done, total, secs / 60,
                 secs % 60);
    std::fflush(stderr);
}
}  // namespace

void exportFrameRange(const ExportRequest& r, int32_t startFrame, int32_t endFrame, int32_t& first, int32_t& last) {
    first = r.fromGiven ? nearest(r.fromSeconds * FrameRate) : startFrame;
    last = r.toGiven ? nearest(r.toSeconds * FrameRate) : endFrame + 1;
    if (first < 0) first = 0;
    if (last > endFrame + 1) last = endFrame + 1;
    if (last < first) last = first;
}

int runExport(const ExportRequest& r) {
    while (Loading) frameFunction();
    int32_t first = 0, last = 0;
    exportFrameRange(r, MainScript.startFrame, MainScript.endFrame, first, last);
    int32_t total = last - first;
    if (total <= 0) {
        std::fprintf(stderr, "gltolv: nothing to export between those times\n");
        return 2;
    }
    int width = glutGet(GLUT_WINDOW_WIDTH), height = glutGet(GLUT_WINDOW_HEIGHT);
    Encoder enc;
    std::string wav;
    if (r.pngFrames) {
        std::error_code ec;
        std::filesystem::create_directories(r.output, ec);
        if (ec) {
            std::fprintf(stderr, "gltolv: cannot create %s: %s\n", r.output.c_str(), ec.message().c_str());
            return 1;
        }
    } else {
        std::vector<int16_t> samples(static_cast<size_t>(total) * SamplesPerFrame * 2);
        soundStreamCopy(static_cast<int64_t>(first) * SamplesPerFrame, static_cast<int64_t>(total) * SamplesPerFrame,
                        samples.data());
        wav = (std::filesystem::temp_directory_path() / ("gltolv-export-" + std::to_string(getpid()) + ".wav")).string();
        if (!writeWav(wav, samples)) {
            std::fprintf(stderr, "gltolv: cannot write %s\n", wav.c_str());
            return 1;
        }
        // A dying encoder must not kill us with SIGPIPE; the write error says it.
        signal(SIGPIPE, SIG_IGN);
        enc = startEncoder(r.output, wav, width, height);
        if (enc.pid < 0) {
            std::fprintf(stderr, "gltolv: cannot start ffmpeg\n");
            std::filesystem::remove(wav);
            return 1;
        }
    }
    auto start = std::chrono::steady_clock::now();
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    CurrentFrame = first > 0 ? first - 1 : 0;
    int status = 0;
    for (int32_t f = first; f < last; ++f) {
        PreviousFrame = CurrentFrame;
        CurrentFrame = f;
        int32_t p = frameToMs(f);
        soundSetClockMs(p);
        requestCapture(&rgb, &w, &h);
        drawFrame(p);
        if (r.pngFrames) {
            char name[32];
            std::snprintf(name, sizeof name, "frame_%06d.png", f - first);
            if (!writePng((std::filesystem::path(r.output) / name).string(), w, h, 3, rgb.data())) {
                std::fprintf(stderr, "\ngltolv: cannot write frame %d\n", f);
                status = 1;
                break;
            }
        } else if (!writeAll(enc.fd, rgb.data(), rgb.size())) {
            std::fprintf(stderr, "\ngltolv: ffmpeg stopped taking frames\n");
            status = 1;
            break;
        }
        if ((f - first) % 15 == 0 || f + 1 == last) progress(f - first + 1, total, start);
    }
    std::fprintf(stderr, "\n");
    if (!r.pngFrames) {
        int rc = finishEncoder(enc);
        std::filesystem::remove(wav);
        if (rc != 0 && status == 0) {
            std::fprintf(stderr, "gltolv: ffmpeg failed (status %d)\n", rc);
            status = 1;
        }
    }
    return status;
}
