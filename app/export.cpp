// Frame-exact export of the production to a video or to numbered PNG files.
#include "app/export.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "app/frame.h"
#include "app/gl_setup.h"
#include "app/replay.h"
#include "app/shell.h"
#include "core/clock.h"
#include "platform/png_io.h"
#include "platform/sound.h"
#include "render/flare_watch.h"
#include "timeline/script.h"

namespace {
constexpr int32_t SamplesPerFrame = 44100 / FrameRate;  // 735
// Pictures the renderer may run ahead of the writers: enough to ride out an uneven
// frame on either side, few enough to keep the memory small.
constexpr size_t QueuedFrames = 4;
// PNG compression costs more than drawing a frame; two workers share it out over
// both cores.
constexpr int PngWorkers = 2;
// x264's speed setting. "superfast" costs about two thirds of "veryfast" and keeps an
// SSIM of about 0.98 against it on Quoril; "ultrafast" falls to 0.97.
constexpr const char* EncoderPreset = "superfast";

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

// A folder of our own under the temporary folder (mode 0700, random name) holding
// the stretch's music for ffmpeg: nobody else can plant a link or a pipe there. It
// goes when the export ends, on every path out of runExport.
struct PrivateTempDir {
    std::string path;
    PrivateTempDir() {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string pattern = (base / "gltolv-export-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~PrivateTempDir() {
        if (path.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    PrivateTempDir(const PrivateTempDir&) = delete;
    PrivateTempDir& operator=(const PrivateTempDir&) = delete;
};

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

// The music of `frames` frames from frame `first`, stereo 16-bit at 44.1 kHz.
std::vector<int16_t> stretchMusic(int32_t first, int32_t frames) {
    std::vector<int16_t> samples(static_cast<size_t>(frames) * SamplesPerFrame * 2);
    soundStreamCopy(static_cast<int64_t>(first) * SamplesPerFrame, static_cast<int64_t>(frames) * SamplesPerFrame,
                    samples.data());
    return samples;
}

// Starts ffmpeg reading frames from a pipe; the arguments never pass through a shell.
Encoder startEncoder(const std::string& output, const std::string& wav, int width, int height, bool lossless) {
    int fds[2];
    Encoder e;
    if (pipe(fds) != 0) return e;
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    // "file:" keeps ffmpeg from reading the names as options or network protocols.
    std::string out = "file:" + output, audio = "file:" + wav;
    const std::string rate = std::to_string(FrameRate);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[0], 0);
        close(fds[0]);
        close(fds[1]);
        // Frames come as read back, rows bottom to top: the vertical flip is ffmpeg's
        // (a change of stride there, no copy).
        std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo",
                                         "-pix_fmt", "bgr0", "-s", size, "-r", rate, "-i", "-"};
        if (!wav.empty()) args.insert(args.end(), {"-i", audio, "-map", "0:v", "-map", "1:a"});
        args.insert(args.end(), {"-vf", "vflip"});
        // Every stretch of a farm export is made with the same settings, and each
        // starts on a key frame, so their streams join without encoding again.
        if (lossless)
            args.insert(args.end(), {"-c:v", "ffv1", "-pix_fmt", "bgr0"});
        else
            args.insert(args.end(), {"-c:v", "libx264", "-preset", EncoderPreset, "-crf", "18", "-pix_fmt", "yuv420p"});
        if (!wav.empty()) args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k", "-shortest"});
        args.push_back(out);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp("ffmpeg", argv.data());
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
// One picture on its way to a writer, with its number within the stretch.
struct FrameJob {
    int32_t index = 0;
    CapturedFrame frame;
};

// The bounded queue from the renderer to the writer threads: push waits while it is
// full, pop waits while it is empty and says false once it is closed and drained.
class FrameQueue {
public:
    explicit FrameQueue(size_t capacity) : capacity_(capacity) {}

    void push(FrameJob job) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return jobs_.size() < capacity_; });
        jobs_.push_back(std::move(job));
        changed_.notify_all();
    }

    bool pop(FrameJob& job) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !jobs_.empty() || closed_; });
        if (jobs_.empty()) return false;
        job = std::move(jobs_.front());
        jobs_.pop_front();
        changed_.notify_all();
        return true;
    }

    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<FrameJob> jobs_;
    size_t capacity_;
    bool closed_ = false;
};

// Pictures the writers are done with, handed back to the renderer so that a frame
// does not cost a fresh allocation of several megabytes.
struct SparePictures {
    std::mutex mutex;
    std::vector<CapturedFrame> pictures;

    CapturedFrame take() {
        std::lock_guard lock(mutex);
        if (pictures.empty()) return {};
        CapturedFrame f = std::move(pictures.back());
        pictures.pop_back();
        return f;
    }
    void give(CapturedFrame f) {
        std::lock_guard lock(mutex);
        pictures.push_back(std::move(f));
    }
};

// Set by a writer that failed; -1 while all is well. For PNG files it is the first
// frame (within the stretch) that could not be written.
struct WriteFailure {
    std::atomic<int32_t> frame{-1};
    void note(int32_t index) {
        int32_t none = -1;
        frame.compare_exchange_strong(none, index);
    }
    bool happened() const { return frame.load() >= 0; }
};

// Writer thread of a video: copies the pictures into ffmpeg's pipe in order. After
// a failure it keeps draining the queue so that the renderer never waits forever.
void feedEncoder(FrameQueue& queue, SparePictures& spare, int fd, WriteFailure& failure) {
    FrameJob job;
    while (queue.pop(job)) {
        if (!failure.happened() && !writeAll(fd, job.frame.bgrx.data(), job.frame.bgrx.size()))
            failure.note(job.index);
        spare.give(std::move(job.frame));
    }
}

// Worker writing numbered PNG files; several may run, each file has its own number.
void writePngFrames(FrameQueue& queue, SparePictures& spare, const std::filesystem::path& folder,
                    WriteFailure& failure) {
    FrameJob job;
    std::vector<uint8_t> rgb;
    while (queue.pop(job)) {
        if (!failure.happened()) {
            capturedToRgb(job.frame, rgb);
            char name[32];
            std::snprintf(name, sizeof name, "frame_%06d.png", job.index);
            if (!writePng((folder / name).string(), job.frame.width, job.frame.height, 3, rgb.data(),
                          PngFastCompression))
                failure.note(job.index);
        }
        spare.give(std::move(job.frame));
    }
}
// Runs the frames before the stretch as a whole run would, drawing those whose
// pictures the stretch still uses (given by a plan, or found by a scanning copy).
void catchUp(const ExportRequest& r, int32_t first, int32_t last) {
    std::vector<FrameRange> drawn = r.replayDraw;
    if (!r.replayDrawGiven) {
        CarryLog log;
        std::string error;
        if (!scanCarryInChild(r.arguments, log, error)) {
            // Drawing every earlier frame is slow but leaves nothing out.
            std::fprintf(stderr, "gltolv: %s; drawing every frame before the stretch\n", error.c_str());
            drawn = {{0, first - 1}};
        } else {
            drawn = framesToDraw(log, first, last - 1, flareSettleFrames());
        }
    }
    const ReplayReport replay = replayBefore(first, drawn);
    if (!replay.rasterOff)
        std::fprintf(stderr, "gltolv: this OpenGL cannot skip rasterising; the %d frames before the stretch were all "
                             "drawn\n", replay.frames);
    else if (!drawn.empty() && drawn.front().first == 0)
        std::fprintf(stderr, "gltolv: the stretch uses pictures made from the first frame on: drew %d of the %d "
                             "frames before it\n", replay.drawn, replay.frames);
    std::fprintf(stderr, "gltolv: caught up with %d frames (%d drawn) in %.2f s\n", replay.frames, replay.drawn,
                 replay.seconds);
}

}  // namespace

void capturedToRgb(const CapturedFrame& frame, std::vector<uint8_t>& rgb) {
    const size_t w = static_cast<size_t>(frame.width), h = static_cast<size_t>(frame.height);
    rgb.resize(w * h * 3);
    for (size_t y = 0; y < h; ++y) {
        const uint8_t* src = frame.bgrx.data() + (h - 1 - y) * w * 4;
        uint8_t* dst = rgb.data() + y * w * 3;
        for (size_t x = 0; x < w; ++x, src += 4, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    }
}

void exportFrameRange(const ExportRequest& r, int32_t startFrame, int32_t endFrame, int32_t& first, int32_t& last) {
    first = r.fromGiven ? nearest(r.fromSeconds * FrameRate) : startFrame;
    last = r.toGiven ? nearest(r.toSeconds * FrameRate) : endFrame + 1;
    if (first < 0) first = 0;
    if (last > endFrame + 1) last = endFrame + 1;
    if (last < first) last = first;
}

bool exportsMusicOnly(const std::string& output) {
    return output.size() > 4 && output.compare(output.size() - 4, 4, ".wav") == 0;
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
    // The copy that scans for a stretch of ours: record, hand the log back, stop.
    if (const std::string scanFile = carryScanRequest(); !scanFile.empty()) {
        const CarryLog log = scanCarry(last - 1);
        std::ofstream out(scanFile, std::ios::binary);
        out << carryLogText(log);
        return out ? 0 : 1;
    }
    if (!r.pngFrames && exportsMusicOnly(r.output)) {
        if (!writeWav(r.output, stretchMusic(first, total))) {
            std::fprintf(stderr, "gltolv: cannot write %s\n", r.output.c_str());
            return 1;
        }
        return 0;
    }
    if (first > 0) catchUp(r, first, last);
    int width = windowWidth(), height = windowHeight();
    Encoder enc;
    PrivateTempDir audioDir;
    std::string wav;
    if (r.pngFrames) {
        std::error_code ec;
        std::filesystem::create_directories(r.output, ec);
        if (ec) {
            std::fprintf(stderr, "gltolv: cannot create %s: %s\n", r.output.c_str(), ec.message().c_str());
            return 1;
        }
    } else {
        if (!r.videoOnly) {
            if (audioDir.path.empty()) {
                std::fprintf(stderr, "gltolv: cannot make a private folder for the music under the temporary folder\n");
                return 1;
            }
            wav = audioDir.path + "/music.wav";
            if (!writeWav(wav, stretchMusic(first, total))) {
                std::fprintf(stderr, "gltolv: cannot write %s\n", wav.c_str());
                return 1;
            }
        }
        // A dying encoder must not kill us with SIGPIPE; the write error says it.
        signal(SIGPIPE, SIG_IGN);
        enc = startEncoder(r.output, wav, width, height, r.lossless);
        if (enc.pid < 0) {
            std::fprintf(stderr, "gltolv: cannot start ffmpeg\n");
            return 1;
        }
    }
    // The GL context stays on this thread: it draws and reads back, the writers
    // compress and pipe the pictures meanwhile.
    FrameQueue queue(QueuedFrames);
    SparePictures spare;
    WriteFailure failure;
    std::vector<std::thread> writers;
    if (r.pngFrames) {
        for (int i = 0; i < PngWorkers; ++i)
            writers.emplace_back(writePngFrames, std::ref(queue), std::ref(spare), std::filesystem::path(r.output),
                                 std::ref(failure));
    } else {
        writers.emplace_back(feedEncoder, std::ref(queue), std::ref(spare), enc.fd, std::ref(failure));
    }
    auto start = std::chrono::steady_clock::now();
    CurrentFrame = first > 0 ? first - 1 : 0;
    if (first > 0) flareWatchSetFrame(FlareFrame::Output);
    bool flaresUnsettled = false;
    for (int32_t f = first; f < last && !failure.happened() && !flaresUnsettled; ++f) {
        PreviousFrame = CurrentFrame;
        CurrentFrame = f;
        int32_t p = frameToMs(f);
        soundSetClockMs(p);
        FrameJob job{f - first, spare.take()};
        requestCapture(&job.frame);
        drawFrame(p);
        queue.push(std::move(job));
        flaresUnsettled = flareWatchFailed();
        if ((f - first) % 15 == 0 || f + 1 == last) progress(f - first + 1, total, start);
    }
    queue.close();
    for (auto& t : writers) t.join();
    std::fprintf(stderr, "\n");
    if (flaresUnsettled) {
        if (!r.pngFrames) finishEncoder(enc);
        // Every flare frame was drawn already: something else is amiss, and running
        // again would only repeat it.
        if (drewEveryFlareFrame()) {
            std::fprintf(stderr, "gltolv: the flares' fading is still unsettled with every flare frame drawn\n");
            return 1;
        }
        // The program is replaced below: nothing would remove the music's folder.
        std::error_code ec;
        if (!audioDir.path.empty()) std::filesystem::remove_all(audioDir.path, ec);
        std::fprintf(stderr, "gltolv: the flares' fading had not settled when the stretch began; catching up "
                             "again with every flare frame drawn\n");
        restartWithFullFlares(r.arguments);
        std::fprintf(stderr, "gltolv: cannot start the player again\n");
        return 1;
    }
    if (first > 0)
        std::fprintf(stderr, "gltolv: rendered %d frames in %.2f s\n", total,
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    int status = 0;
    if (failure.happened()) {
        if (r.pngFrames)
            std::fprintf(stderr, "gltolv: cannot write frame %d\n", first + failure.frame.load());
        else
            std::fprintf(stderr, "gltolv: ffmpeg stopped taking frames\n");
        status = 1;
    }
    if (!r.pngFrames) {
        int rc = finishEncoder(enc);
        if (rc != 0 && status == 0) {
            std::fprintf(stderr, "gltolv: ffmpeg failed (status %d)\n", rc);
            status = 1;
        }
    }
    return status;
}
