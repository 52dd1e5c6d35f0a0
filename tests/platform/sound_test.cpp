// The sound module on generated MP3s: length, seeking, looping, the spectrum and the frame clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/sound.h"
#include "test_support.h"

namespace {
// The temp dir is made once per process, and a file is written only if it is missing. Later calls
// with the same name reuse the first file whatever seconds, frequency or amplitude they pass.
std::string tone(const char* name, double seconds, double frequency, double amplitude) {
    static auto dir = makeTempDir("sound");
    std::string p = (dir / name).string();
    if (!std::filesystem::exists(p)) {
        EXPECT_TRUE(writeSineMp3(p, seconds, frequency, amplitude));
    }
    return p;
}

// max_element returns the first maximum, so a tie goes to the lower band.
int peakBand(const float* s) { return static_cast<int>(std::max_element(s, s + SpectrumBandCount) - s); }
}  // namespace

// Each test starts with the frame clock off and the no-sound output chosen before soundInit.
// TearDown turns the frame clock off again, so a test that enabled it does not affect the next
// test.
class Sound : public ::testing::Test {
protected:
    void SetUp() override {
        soundSetFrameClock(false);
        ASSERT_TRUE(soundSetOutput(SoundOutputChoice::NoSound));
        ASSERT_TRUE(soundInit(44100, 4));
    }
    void TearDown() override {
        soundClose();
        soundSetFrameClock(false);
    }
};

TEST_F(Sound, LengthAndSeekInNoSoundMode) {
    ASSERT_TRUE(soundStreamOpen(tone("long.mp3", 15.0, 440, 0.5), false));
    EXPECT_NEAR(soundStreamLengthMs(), 15000, 30);
    EXPECT_EQ(soundStreamGetTime(), 0);
    ASSERT_GE(soundStreamPlay(), 0);
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    const auto beforeSet = Clock::now();
    // Right after the seek the clock is at least 12500. At most it is 12500 plus the wall time
    // since just before the seek, with 1 ms for rounding.
    ASSERT_TRUE(soundStreamSetTime(12500));
    const auto afterSet = Clock::now();
    int32_t t = soundStreamGetTime();
    EXPECT_GE(t, 12500);
    EXPECT_LE(t, 12500 + ms(Clock::now() - beforeSet) + 1);
    // No sound output still runs the clock in real time: what it shows lies
    // within the wall-clock time measured around the reads (a loaded machine
    // may sleep longer than asked).
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto beforeRead = Clock::now();
    t = soundStreamGetTime();
    const auto afterRead = Clock::now();
    // The lower bound uses the shortest time that can have passed (after the seek to before the
    // read). The upper bound uses the longest (before the seek to after the read). Each has 2 ms
    // of slack.
    EXPECT_GE(t, 12500 + ms(beforeRead - afterSet) - 2);
    EXPECT_LE(t, 12500 + ms(afterRead - beforeSet) + 2);
    EXPECT_TRUE(soundIsPlaying(0));
}

TEST_F(Sound, NonLoopingStreamStopsAtItsEndAndLoopingWraps) {
    std::string p = tone("short.mp3", 1.0, 440, 0.5);
    ASSERT_TRUE(soundStreamOpen(p, false));
    int32_t len = soundStreamLengthMs();
    soundStreamPlay();
    // Seeking 50 ms before the end and sleeping 150 ms takes a non-looping stream past its end.
    soundStreamSetTime(len - 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(soundIsPlaying(0));

    ASSERT_TRUE(soundStreamOpen(p, true));
    soundStreamPlay();
    const auto beforeSet = std::chrono::steady_clock::now();
    soundStreamSetTime(len - 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_TRUE(soundIsPlaying(0));
    int32_t t = soundStreamGetTime();
    const double elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - beforeSet).count();
    // Wrapped to the start: at least 100 ms in, at most what the wall clock allows.
    EXPECT_GE(t, 98);
    // Worked example: if 153 ms have passed, 50 ms reached the end and 103 ms played from the
    // start, so t may be at most 103 + 2.
    EXPECT_LE(t, elapsed - 50 + 2);
}

TEST_F(Sound, ClockIsMonotonicAndAdvancesBetweenReads) {
    ASSERT_TRUE(soundStreamOpen(tone("long.mp3", 15.0, 440, 0.5), false));
    soundStreamPlay();
    int32_t last = soundStreamGetTime();
    int advanced = 0;
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
        int32_t t = soundStreamGetTime();
        EXPECT_GE(t, last);
        advanced += t > last;
        last = t;
    }
    // More than 40 of 50 reads 4 ms apart must show the clock moved, so time advances in steps
    // finer than 4 ms for most reads.
    EXPECT_GT(advanced, 40);
}

TEST_F(Sound, SineOfOneKilohertzPeaksInItsBandNearOne) {
    ASSERT_TRUE(soundStreamOpen(tone("khz.mp3", 3.0, 1000, 1.0), false));
    // With the frame clock on, position comes from soundSetClockMs and not from real time, so the
    // spectrum is taken exactly at 1.5 s.
    soundSetFrameClock(true);
    soundSpectrumSetActive(true);
    soundSetClockMs(1500);
    const float* s = soundSpectrum();
    // 1000 Hz / (44100 Hz / 1024) = band 23.2.
    EXPECT_EQ(peakBand(s), 23);
    // The tone at band 23.2 can split its energy between bands 23 and 24, so the larger of the two
    // is checked.
    float peak = std::max(s[23], s[24]);
    EXPECT_GT(peak, 0.6f);
    EXPECT_LT(peak, 1.1f);
    // Bands far above and below the tone must stay near silent.
    EXPECT_LT(s[100], 0.01f);
    EXPECT_LT(s[5], 0.01f);

    soundSpectrumSetActive(false);
    s = soundSpectrum();
    // Once the spectrum is switched off, it reads as zeros even though the stream has sound at
    // this position.
    EXPECT_EQ(*std::max_element(s, s + SpectrumBandCount), 0.0f);
}

TEST_F(Sound, FrameClockGivesTheSetPositionAndItsSpectrum) {
    ASSERT_TRUE(soundStreamOpen(tone("khz.mp3", 3.0, 1000, 1.0), false));
    soundSetFrameClock(true);
    soundSpectrumSetActive(true);
    soundSetClockMs(2000);
    EXPECT_EQ(soundStreamGetTime(), 2000);
    EXPECT_TRUE(soundIsPlaying(0));
    std::vector<float> first(soundSpectrum(), soundSpectrum() + SpectrumBandCount);
    // Two reads at an unchanged clock must be equal, so reading the spectrum does not move it on.
    std::vector<float> again(soundSpectrum(), soundSpectrum() + SpectrumBandCount);
    EXPECT_EQ(first, again);
    // Past the end of the music there is nothing to hear.
    soundSetClockMs(10000);
    const float* s = soundSpectrum();
    EXPECT_EQ(*std::max_element(s, s + SpectrumBandCount), 0.0f);
}

// What the decoder thread has not reached yet is waited for, never read as silence:
// spectra, samples and a seek taken right after opening, far ahead of the decoder,
// equal those taken once the whole file is decoded.
TEST_F(Sound, ReadsWhileDecodingEqualThoseAfterTheWholeDecode) {
    const std::string path = tone("minute.mp3", 60.0, 3000, 0.7);
    // The positions are out of order and include one near the end, so the reads jump ahead of the
    // decoder and then back.
    const int32_t positions[] = {59500, 31000, 700, 45250, 12000};
    struct Reads {
        std::vector<std::vector<float>> spectra;
        std::vector<int16_t> samples;
        int32_t lengthMs = 0;
        int32_t afterSeekMs = 0;
    };
    // With decodeFirst, copying the very last frame makes the whole file decode before any read.
    // Without it, every read comes straight after opening. Worked: 60000 ms gives 60000 × 44100 /
    // 1000 = 2,646,000 frames, and chunk holds 4096 frames of two samples each.
    auto read = [&](bool decodeFirst) {
        Reads r;
        EXPECT_TRUE(soundStreamOpen(path, false));
        r.lengthMs = soundStreamLengthMs();
        const int64_t frames = int64_t(r.lengthMs) * 44100 / 1000;
        std::vector<int16_t> chunk(2 * 4096);
        if (decodeFirst) soundStreamCopy(frames - 1, 1, chunk.data());
        soundSetFrameClock(true);
        soundSpectrumSetActive(true);
        for (int32_t ms : positions) {
            soundSetClockMs(ms);
            const float* s = soundSpectrum();
            r.spectra.emplace_back(s, s + SpectrumBandCount);
        }
        // Three copies of 4096 frames are taken: the last ones, the middle and the start.
        for (int64_t first : {frames - 4096, frames / 2, int64_t(0)}) {
            soundStreamCopy(first, 4096, chunk.data());
            r.samples.insert(r.samples.end(), chunk.begin(), chunk.end());
        }
        // The frame clock is switched off so that the seek-and-play below runs on real time.
        soundSetFrameClock(false);
        soundStreamClose();
        // Playing from a seek far into a stream still being decoded starts there.
        EXPECT_TRUE(soundStreamOpen(path, false));
        soundStreamSetTime(50000);
        soundStreamPlay();
        r.afterSeekMs = soundStreamGetTime();
        soundStreamClose();
        return r;
    };
    // read(false) runs first, while nothing of the file has been decoded.
    const Reads during = read(false), after = read(true);
    EXPECT_NEAR(after.lengthMs, 60000, 30);
    EXPECT_EQ(during.lengthMs, after.lengthMs);
    EXPECT_EQ(during.samples, after.samples);
    ASSERT_EQ(during.spectra.size(), after.spectra.size());
    for (size_t i = 0; i < during.spectra.size(); ++i) {
        EXPECT_EQ(during.spectra[i], after.spectra[i]) << positions[i] << " ms";
        EXPECT_EQ(peakBand(after.spectra[i].data()), peakBand(during.spectra[i].data()));
        // Each spectrum must hold a clear peak, so the equality above cannot come from two silent
        // results.
        EXPECT_GT(*std::max_element(after.spectra[i].begin(), after.spectra[i].end()), 0.3f) << positions[i];
    }
    // Playing after a seek to 50 s must report a time within the first second after it.
    EXPECT_GE(during.afterSeekMs, 50000);
    EXPECT_LT(during.afterSeekMs, 51000);
}

// Through a real output device (SDL's dummy driver, which takes a buffer only every
// ~23 ms) the clock must still advance smoothly between callbacks and keep time.
TEST(SoundOutput, DeviceClockAdvancesBetweenCallbacks) {
    // The variable is set before soundInit so that SDL picks the driver from it. It is removed
    // again at the end.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    soundSetFrameClock(false);
    soundSetOutput(SoundOutputChoice::Default);
    ASSERT_TRUE(soundInit(44100, 4));
    ASSERT_TRUE(soundStreamOpen(tone("long.mp3", 15.0, 440, 0.5), false));
    soundStreamPlay();
    auto start = std::chrono::steady_clock::now();
    int32_t first = soundStreamGetTime(), last = first;
    int advanced = 0;
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        int32_t t = soundStreamGetTime();
        EXPECT_GE(t, last);
        advanced += t > last;
        last = t;
    }
    double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // More than 80 of 100 reads 3 ms apart must advance, even though the device takes buffers only
    // about every 23 ms.
    EXPECT_GT(advanced, 80);
    // Over the whole loop the clock must track wall time to within 60 ms.
    EXPECT_NEAR(last - first, wall, 60);
    soundClose();
    unsetenv("SDL_AUDIODRIVER");
}

TEST(SoundOutput, MissingFileAndBadChoiceFail) {
    // A choice built from the number 7 is refused.
    EXPECT_FALSE(soundSetOutput(static_cast<SoundOutputChoice>(7)));
    soundSetOutput(SoundOutputChoice::NoSound);
    ASSERT_TRUE(soundInit(44100, 4));
    // A failed open leaves a length of 0, and play returns a negative result.
    EXPECT_FALSE(soundStreamOpen("/nonexistent/quoril.mp3", false));
    EXPECT_EQ(soundStreamLengthMs(), 0);
    EXPECT_LT(soundStreamPlay(), 0);
    soundClose();
}
