// Music playback: mpg123 decoding, SDL2 output, a smooth listener clock and the spectrum.
#include "platform/sound.h"

#include <SDL2/SDL.h>
#include <kissfft/kiss_fftr.h>
#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/library_messages.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int FftSize = 1024;
constexpr int OutputRate = 44100;
constexpr int DeviceBufferFrames = 1024;

// Everything below is owned by this file. The device callback runs on SDL's audio
// thread; it and the main thread share the playback fields under `lock`.
struct SoundState {
    SoundOutputChoice outputChoice = SoundOutputChoice::Default;
    bool initialised = false;
    bool silent = true;            // no device: the clock runs on the wall clock
    SDL_AudioDeviceID device = 0;
    int32_t deviceBufferFrames = DeviceBufferFrames;

    // Stream at OutputRate, interleaved stereo, sized from the decoder's length when
    // it opens and filled by the decoder thread from the start: frames below
    // `decoded` are final and may be read without the lock, the thread writes only
    // above it. frames and pcm's size do not change while the thread runs.
    std::vector<int16_t> pcm;
    int64_t frames = 0;
    bool loop = false;
    bool open = false;
    std::atomic<int64_t> decoded{0};
    std::atomic<bool> decodeDone{true};
    std::atomic<bool> stopDecoding{false};

    std::mutex lock;
    bool playing = false;
    int64_t cursor = 0;            // next frame handed to the device (unwrapped)
    int64_t heardAnchor = 0;       // frame heard at anchorTime (unwrapped)
    int64_t heardLimit = INT64_MAX;  // the clock may not pass what the device has
    int64_t lastReported = 0;      // keeps the clock monotonic between anchors
    Clock::time_point anchorTime{};

    bool frameClock = false;
    int32_t clockMs = 0;

    bool spectrumActive = false;
    float spectrum[SpectrumBandCount] = {};
    kiss_fftr_cfg fft = nullptr;
    std::vector<float> window;
    float windowScale = 0.0f;

    // Last, so that it is stopped while everything it writes still exists: a program
    // may end without closing the stream.
    std::thread decoder;
    ~SoundState() {
        stopDecoding.store(true);
        if (decoder.joinable()) decoder.join();
    }
};

SoundState S;

int64_t msToFrames(int64_t ms) { return ms * OutputRate / 1000; }
int32_t framesToMs(int64_t f) { return static_cast<int32_t>(f * 1000 / OutputRate); }

// Position of the stream (0..frames) for an unwrapped frame count.
int64_t wrapFrame(int64_t u) {
    if (S.frames <= 0) return 0;
    if (S.loop) return ((u % S.frames) + S.frames) % S.frames;
    return std::clamp<int64_t>(u, 0, S.frames);
}

// Unwrapped frame the listener hears now; caller holds the lock.
int64_t heardFrameLocked() {
    if (!S.playing) return S.lastReported;
    double elapsed = std::chrono::duration<double>(Clock::now() - S.anchorTime).count();
    int64_t u = S.heardAnchor + static_cast<int64_t>(elapsed * OutputRate);
    u = std::min(u, S.heardLimit);
    // Nothing is heard beyond what is decoded; the decoder has not wrapped yet.
    if (!S.decodeDone.load(std::memory_order_acquire)) u = std::min(u, S.decoded.load(std::memory_order_acquire));
    u = std::max(u, S.lastReported);
    if (!S.loop && u >= S.frames) {
        u = S.frames;
        S.playing = false;
    }
    S.lastReported = u;
    return u;
}

void anchorLocked(int64_t u) {
    S.heardAnchor = u;
    S.lastReported = u;
    S.anchorTime = Clock::now();
    S.heardLimit = S.silent ? INT64_MAX : u + S.deviceBufferFrames;
}

void audioCallback(void*, Uint8* stream, int len) {
    auto* out = reinterpret_cast<int16_t*>(stream);
    int n = len / 4;
    std::lock_guard<std::mutex> g(S.lock);
    if (!S.playing || !S.open) {
        std::fill(out, out + n * 2, int16_t(0));
        return;
    }
    int64_t start = S.cursor;
    const int64_t ready = S.decoded.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i) {
        int64_t u = start + i;
        int64_t f = S.loop ? wrapFrame(u) : u;
        if (f >= 0 && f < ready) {
            out[2 * i] = S.pcm[2 * f];
            out[2 * i + 1] = S.pcm[2 * f + 1];
        } else {
            out[2 * i] = out[2 * i + 1] = 0;
        }
    }
    S.cursor = start + n;
    // What was handed over in the previous callback starts to sound now.
    S.heardAnchor = std::max(start - n, S.lastReported);
    S.anchorTime = Clock::now();
    S.heardLimit = start;
    if (S.heardLimit < S.heardAnchor) S.heardLimit = S.heardAnchor;
}

bool openDevice(const char* driver) {
    // ALSA would print its own lines about a missing card; ours say it once.
    captureAlsaMessages();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (driver && SDL_AudioInit(driver) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = OutputRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = DeviceBufferFrames;
    want.callback = audioCallback;
    S.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (S.device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    S.deviceBufferFrames = have.samples ? have.samples : DeviceBufferFrames;
    return true;
}

// An opened MP3 file, its format fixed to 16-bit samples at the file's rate and
// channel count; the decoder thread owns it once started.
struct Mp3Source {
    mpg123_handle* handle = nullptr;
    long rate = 0;
    int channels = 0;
    int64_t fileFrames = 0;  // from the decoder's length after a scan of the file
};

void closeSource(Mp3Source& src) {
    if (!src.handle) return;
    mpg123_close(src.handle);
    mpg123_delete(src.handle);
    src.handle = nullptr;
}

bool openSource(const std::string& path, Mp3Source& src) {
    static bool mpgReady = (mpg123_init() == MPG123_OK);
    if (!mpgReady) return false;
    int err = 0;
    src.handle = mpg123_new(nullptr, &err);
    if (!src.handle) return false;
    mpg123_param(src.handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    int encoding = 0;
    if (mpg123_open(src.handle, path.c_str()) != MPG123_OK ||
        mpg123_getformat(src.handle, &src.rate, &src.channels, &encoding) != MPG123_OK || src.rate <= 0 ||
        (src.channels != 1 && src.channels != 2)) {
        closeSource(src);
        return false;
    }
    // Keep the file's rate and channel count, ask for 16-bit samples.
    mpg123_format_none(src.handle);
    mpg123_format(src.handle, src.rate, src.channels, MPG123_ENC_SIGNED_16);
    // The scan reads the frame headers only (no decoding) and makes the length exact.
    mpg123_scan(src.handle);
    const off_t length = mpg123_length(src.handle);
    if (length <= 0) {
        closeSource(src);
        return false;
    }
    src.fileFrames = int64_t(length);
    return true;
}

// Output frames for a file of `fileFrames` at `rate`.
int64_t outputFrames(int64_t fileFrames, long rate) { return fileFrames * OutputRate / rate; }

// Decoder thread: decodes the file in order into S.pcm and publishes each step in
// S.decoded. Another rate is resampled linearly as soon as both neighbours of an
// output frame are in. A file shorter than its length leaves silence at the end.
void decodeStream(Mp3Source src) {
    const int64_t outFrames = S.frames;
    const bool resampling = src.rate != OutputRate;
    std::vector<int16_t> input;  // stereo at the file's rate, when resampling
    if (resampling) input.resize(size_t(src.fileFrames) * 2);
    int64_t inDone = 0, outDone = 0;
    std::vector<unsigned char> buf(65536);
    auto resampleUpTo = [&](int64_t available) {
        while (outDone < outFrames) {
            double at = static_cast<double>(outDone) * src.rate / OutputRate;
            int64_t a = static_cast<int64_t>(at);
            int64_t b = std::min(a + 1, src.fileFrames - 1);
            if (b >= available) break;
            double t = at - a;
            for (int c = 0; c < 2; ++c)
                S.pcm[size_t(2 * outDone + c)] =
                    static_cast<int16_t>(std::lround(input[2 * a + c] * (1 - t) + input[2 * b + c] * t));
            ++outDone;
        }
    };
    while (!S.stopDecoding.load(std::memory_order_relaxed)) {
        size_t done = 0;
        int r = mpg123_read(src.handle, buf.data(), buf.size(), &done);
        const auto* samples = reinterpret_cast<const int16_t*>(buf.data());
        const int64_t got = int64_t(done / 2) / src.channels;
        int16_t* out = resampling ? input.data() : S.pcm.data();
        int64_t& at = resampling ? inDone : outDone;
        const int64_t room = resampling ? src.fileFrames : outFrames;
        for (int64_t i = 0; i < got && at < room; ++i, ++at) {
            const int16_t* frame = samples + i * src.channels;
            out[2 * at] = frame[0];
            out[2 * at + 1] = frame[src.channels - 1];
        }
        if (resampling) resampleUpTo(inDone);
        S.decoded.store(outDone, std::memory_order_release);
        if (r == MPG123_NEW_FORMAT) continue;
        if (r != MPG123_OK) break;
    }
    if (resampling) resampleUpTo(inDone);
    closeSource(src);
    S.decoded.store(outFrames, std::memory_order_release);
    S.decodeDone.store(true, std::memory_order_release);
}

// Blocks until output frames [0, upTo) are decoded (or the decoder has ended).
void waitDecoded(int64_t upTo) {
    while (!S.decodeDone.load(std::memory_order_acquire) && S.decoded.load(std::memory_order_acquire) < upTo)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
}

// Playback from `f` starts only with a lead over the decoder, so that the decoder
// (many times faster than real time) stays ahead of the clock even on a busy machine.
constexpr int64_t DecodeLeadFrames = OutputRate;
void waitDecodedAhead(int64_t f) { waitDecoded(std::min(f + DecodeLeadFrames, S.frames)); }

void stopDecoder() {
    S.stopDecoding.store(true);
    if (S.decoder.joinable()) S.decoder.join();
    S.stopDecoding.store(false);
}

void computeSpectrum(int64_t frameNow) {
    if (!S.fft) {
        S.fft = kiss_fftr_alloc(FftSize, 0, nullptr, nullptr);
        S.window.resize(FftSize);
        double sum = 0;
        for (int i = 0; i < FftSize; ++i) {
            S.window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * i / (FftSize - 1)));
            sum += S.window[i];
        }
        // A sine of amplitude A gives a bin magnitude of A * sum(window) / 2.
        S.windowScale = static_cast<float>(2.0 / sum / 32768.0);
    }
    // The window may reach into what the decoder has not written yet (a frame clock
    // ahead of it, or a loop wrapping to the end): wait for that part.
    int64_t needed = 0;
    for (int i = 0; i < FftSize; ++i) {
        int64_t u = frameNow - FftSize + i;
        needed = std::max(needed, (S.loop ? wrapFrame(u) : u) + 1);
    }
    waitDecoded(std::min(needed, S.frames));
    float in[FftSize];
    for (int i = 0; i < FftSize; ++i) {
        int64_t u = frameNow - FftSize + i;
        int64_t f = S.loop ? wrapFrame(u) : u;
        float v = 0.0f;
        if (S.open && f >= 0 && f < S.frames) v = 0.5f * (S.pcm[2 * f] + S.pcm[2 * f + 1]);
        in[i] = v * S.window[i];
    }
    kiss_fft_cpx out[FftSize / 2 + 1];
    kiss_fftr(S.fft, in, out);
    for (int k = 0; k < SpectrumBandCount; ++k)
        S.spectrum[k] = std::sqrt(out[k].r * out[k].r + out[k].i * out[k].i) * S.windowScale;
}

}  // namespace

bool soundSetOutput(SoundOutputChoice choice) {
    switch (choice) {
    case SoundOutputChoice::Default:
    case SoundOutputChoice::NoSound:
    case SoundOutputChoice::DesktopServer:
    case SoundOutputChoice::HardwareDevice:
        S.outputChoice = choice;
        return true;
    }
    return false;
}

bool soundInit(int32_t mixRate, int32_t) {
    if (S.initialised) return true;
    (void)mixRate;  // output always runs at 44100 Hz; decoded music is converted to it
    SoundOutputChoice choice = S.outputChoice;
    S.silent = true;
    if (choice == SoundOutputChoice::NoSound) {
        S.initialised = true;
        return true;
    }
    const char* driver = nullptr;
    if (choice == SoundOutputChoice::DesktopServer) driver = "pulseaudio";
    if (choice == SoundOutputChoice::HardwareDevice) driver = "alsa";
    if (openDevice(driver)) {
        S.silent = false;
    } else if (choice == SoundOutputChoice::Default) {
        const std::string alsa = takeLastAlsaMessage();
        std::fprintf(stderr, "sound: no output device (%s%s%s); playing silently in real time\n", SDL_GetError(),
                     alsa.empty() ? "" : "; ", alsa.c_str());
    } else {
        return false;
    }
    S.initialised = true;
    return true;
}

void soundClose() {
    soundStreamClose();
    if (S.device) {
        SDL_CloseAudioDevice(S.device);
        S.device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (S.fft) {
        kiss_fftr_free(S.fft);
        S.fft = nullptr;
    }
    S.initialised = false;
    S.silent = true;
}

bool soundStreamOpen(const std::string& path, bool loop) {
    Mp3Source src;
    if (!openSource(path, src)) return false;
    const int64_t frames = outputFrames(src.fileFrames, src.rate);
    if (frames <= 0) {
        closeSource(src);
        return false;
    }
    soundStreamClose();
    if (S.device) SDL_LockAudioDevice(S.device);
    {
        std::lock_guard<std::mutex> g(S.lock);
        S.pcm.assign(size_t(frames) * 2, 0);
        S.frames = frames;
        S.decoded.store(0);
        S.decodeDone.store(false);
        S.loop = loop;
        S.open = true;
        S.playing = false;
        S.cursor = 0;
        anchorLocked(0);
    }
    if (S.device) SDL_UnlockAudioDevice(S.device);
    // Decoding runs beside loading and playback, so the first frames need not wait
    // for the whole music.
    S.decoder = std::thread(decodeStream, src);
    return true;
}

void soundStreamClose() {
    if (S.device) SDL_PauseAudioDevice(S.device, 1);
    stopDecoder();
    std::lock_guard<std::mutex> g(S.lock);
    S.open = false;
    S.playing = false;
    S.pcm.clear();
    S.frames = 0;
}

bool soundStreamIsOpen() { return S.open; }

int32_t soundStreamLengthMs() { return S.open ? framesToMs(S.frames) : 0; }

int32_t soundStreamPlay() {
    if (!S.open) return -1;
    waitDecodedAhead(wrapFrame(S.lastReported));
    {
        std::lock_guard<std::mutex> g(S.lock);
        int64_t at = wrapFrame(S.lastReported);
        if (!S.loop && at >= S.frames) at = 0;
        S.cursor = at;
        S.playing = true;
        anchorLocked(at);
    }
    if (S.device) SDL_PauseAudioDevice(S.device, 0);
    return 0;
}

int32_t soundStreamGetTime() {
    if (S.frameClock) return S.clockMs;
    std::lock_guard<std::mutex> g(S.lock);
    return framesToMs(wrapFrame(heardFrameLocked()));
}

bool soundStreamSetTime(int32_t ms) {
    if (S.frameClock) {
        S.clockMs = std::max<int32_t>(ms, 0);
        return true;
    }
    if (!S.open) return false;
    int64_t f = std::clamp<int64_t>(msToFrames(std::max<int32_t>(ms, 0)), 0, S.frames);
    waitDecodedAhead(f);
    std::lock_guard<std::mutex> g(S.lock);
    S.cursor = f;
    anchorLocked(f);
    return true;
}

bool soundIsPlaying(int32_t channel) {
    if (channel < 0) return false;
    if (S.frameClock) return S.open;
    std::lock_guard<std::mutex> g(S.lock);
    heardFrameLocked();
    return S.playing;
}

void soundSetPan(int32_t, int32_t) {}

void soundSpectrumSetActive(bool on) {
    S.spectrumActive = on;
    if (!on) std::fill(std::begin(S.spectrum), std::end(S.spectrum), 0.0f);
}

const float* soundSpectrum() {
    if (!S.spectrumActive) return S.spectrum;
    int64_t now;
    if (S.frameClock) {
        now = msToFrames(S.clockMs);
    } else {
        std::lock_guard<std::mutex> g(S.lock);
        now = heardFrameLocked();
    }
    computeSpectrum(now);
    return S.spectrum;
}

void soundSetFrameClock(bool on) { S.frameClock = on; }
bool soundFrameClock() { return S.frameClock; }
void soundSetClockMs(int32_t ms) { S.clockMs = std::max<int32_t>(ms, 0); }

int32_t soundStreamRate() { return S.open ? OutputRate : 0; }

void soundStreamCopy(int64_t firstFrame, int64_t count, int16_t* out) {
    if (S.open) waitDecoded(std::clamp<int64_t>(firstFrame + count, 0, S.frames));
    for (int64_t i = 0; i < count; ++i) {
        int64_t f = firstFrame + i;
        bool in = S.open && f >= 0 && f < S.frames;
        out[2 * i] = in ? S.pcm[2 * f] : 0;
        out[2 * i + 1] = in ? S.pcm[2 * f + 1] : 0;
    }
}
