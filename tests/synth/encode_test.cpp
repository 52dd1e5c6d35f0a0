// MP3 and WAV output: an MP3 decodes back to exactly the rendered length and content,
// the WAV header describes its samples, and unwritable paths are reported.
#include <mpg123.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "synth_test_util.h"
#include "test_support.h"
#include "tools/synth/synth_encode.h"

using synthtest::render;

namespace {

// Holds what mpg123 reports for the stream and every decoded sample; since channels are
// interleaved, samples.size() is frames times channels, which is how the test compares it with the
// interleaved PCM it encoded.
struct Decoded {
    long rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;  // interleaved
};

// Decodes a whole MP3 with mpg123, gapless (the info tag trims encoder delay and padding).
bool decodeMp3(const std::string& path, Decoded& out) {
    int err = 0;
    // A null decoder name lets mpg123 choose its default decoder; if no handle comes back there is
    // nothing to close or delete, so the function returns at once.
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh) return false;
    // ADD_FLAGS ORs these into the handle's existing flags. Gapless trimming is what lets the
    // decoded sample count equal the encoded one exactly in the length check below.
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    // Clearing every output format first and then allowing only 44100 Hz signed 16-bit output
    // means decoded bytes are int16 samples that can be copied straight into out.samples.
    mpg123_format_none(mh);
    mpg123_format(mh, 44100, MPG123_STEREO | MPG123_MONO, MPG123_ENC_SIGNED_16);
    bool ok = mpg123_open(mh, path.c_str()) == MPG123_OK;
    int encoding = 0;
    // The encoding is read only because the call needs somewhere to put it; it is not checked,
    // since only signed 16-bit was allowed above.
    if (ok) ok = mpg123_getformat(mh, &out.rate, &out.channels, &encoding) == MPG123_OK;
    std::vector<unsigned char> buf(65536);
    while (ok) {
        size_t done = 0;
        const int r = mpg123_read(mh, buf.data(), buf.size(), &done);
        const size_t first = out.samples.size();
        // done counts bytes, not samples: 2 bytes per sample, so done / 2 whole samples are
        // appended and an odd trailing byte would be dropped. The append happens before r is
        // checked, so bytes returned together with MPG123_DONE are kept.
        out.samples.resize(first + done / 2);
        std::memcpy(out.samples.data() + first, buf.data(), done / 2 * 2);
        if (r == MPG123_DONE) break;
        // A format change counts as success and reading goes on; any other code ends the loop with
        // ok false.
        ok = r == MPG123_OK || r == MPG123_NEW_FORMAT;
    }
    mpg123_close(mh);
    mpg123_delete(mh);
    return ok;
}

// Two bars of kicks and a detuned three-voice lead with sidechain ducking and reverb, plus a 0.3 s
// tail, so the render is neither silent nor the same on both sides.
const char* const Tune = R"(
tempo 128
tail 0.3
instrument kick kick sidechain 0.2
instrument lead synth voices 3 detune 12 spread 0.8 duck 0.5 reverb 0.3
pattern p
  kick x . . . x . . . x . . . x . . .
  lead A4 - . C5 - . E5 - . D5 - . C5 - . .
arrange ch
  1-2 p
)";

}  // namespace

TEST(SynthEncode, Mp3DecodesToTheRenderedLengthAndSound) {
    const std::vector<float> stereo = render(Tune);
    // Converts every frame from frame 0; stereo.size() / 2 is the frame count.
    const std::vector<int16_t> pcm = toPcm16(stereo, 0, stereo.size() / 2);
    const auto dir = makeTempDir("synth-mp3");
    const std::string path = (dir / "tune.mp3").string();
    std::string error;
    ASSERT_TRUE(writeMp3(path, pcm, 192, error)) << error;

    Decoded d;
    ASSERT_TRUE(decodeMp3(path, d));
    EXPECT_EQ(d.rate, 44100);
    EXPECT_EQ(d.channels, 2);
    EXPECT_EQ(d.samples.size(), pcm.size());
    // Same sound, aligned to the sample: the two correlate strongly.
    const size_t n = std::min(d.samples.size(), pcm.size());
    // Normalised correlation xy / sqrt(xx * yy) is 1 for identical waveforms and drops well below
    // 0.98 if the decoded audio is shifted by even a few samples.
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = 0; i < n; ++i) {
        xy += double(pcm[i]) * d.samples[i];
        xx += double(pcm[i]) * pcm[i];
        yy += double(d.samples[i]) * d.samples[i];
    }
    // Guards the division below against a silent render, where xx would be zero.
    ASSERT_GT(xx, 0);
    EXPECT_GT(xy / std::sqrt(xx * yy), 0.98);
}

TEST(SynthEncode, WavHeaderDescribesTheSamples) {
    const std::vector<float> stereo = {0.5f, -0.5f, 1.5f, -2.0f, 0.0f, 0.25f};
    const std::vector<int16_t> pcm = toPcm16(stereo, 1, 5);  // from frame 1; only two are left
    // Frames 1 and 2 give four values: 1.5 clips to 32767, -2.0 clips to -32767 rather than
    // -32768, 0 stays 0, and 0.25 * 32767 = 8191.75 rounds to 8192.
    ASSERT_EQ(pcm, (std::vector<int16_t>{32767, -32767, 0, 8192}));
    const auto dir = makeTempDir("synth-wav");
    const std::string path = (dir / "t.wav").string();
    std::string error;
    ASSERT_TRUE(writeWav(path, pcm, error)) << error;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A 44-byte header followed by four 2-byte samples.
    ASSERT_EQ(b.size(), 44u + 8u);
    // Little-endian readers for the header's 32- and 16-bit fields at byte offset o.
    auto u32 = [&](size_t o) {
        return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8 | uint32_t(b[o + 2]) << 16 | uint32_t(b[o + 3]) << 24;
    };
    auto u16 = [&](size_t o) { return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8; };
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size is the file size minus its first 8 bytes: 52 - 8 = 44.
    EXPECT_EQ(u32(4), 44u);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u16(20), 1u);  // PCM
    EXPECT_EQ(u16(22), 2u);  // stereo
    EXPECT_EQ(u32(24), 44100u);
    // Byte rate: 44100 frames per second times 2 channels times 2 bytes.
    EXPECT_EQ(u32(28), 44100u * 4);
    EXPECT_EQ(u16(34), 16u);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(u32(40), 8u);
    EXPECT_EQ(u16(44), 32767u);
    // The first sample is read back unsigned, so it is compared with -32767 cast to 16 bits.
    EXPECT_EQ(u16(46), uint32_t(uint16_t(-32767)));
}

// Neither writer can create a file in a directory that does not exist; each must return false and
// give this exact message. The same error string is reused, so writeWav must overwrite writeMp3's
// message.
TEST(SynthEncode, UnwritablePathsAreReported) {
    const std::vector<int16_t> pcm(2000, 0);
    std::string error;
    EXPECT_FALSE(writeMp3("/nonexistent-dir/x.mp3", pcm, 192, error));
    EXPECT_EQ(error, "cannot write /nonexistent-dir/x.mp3");
    EXPECT_FALSE(writeWav("/nonexistent-dir/x.wav", pcm, error));
    EXPECT_EQ(error, "cannot write /nonexistent-dir/x.wav");
}
