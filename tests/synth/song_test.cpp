// The production's own song, measured: its length and sections, that it stays within
// full scale, that its sections differ in level and that the main part's kick drives
// the beat.
#include <fstream>
#include <iterator>
#include <map>

#include "synth_test_util.h"

namespace {

Song loadQuoril() {
    std::ifstream in(std::string(GLTOLV_SOURCE_DIR) + "/production/quoril.song", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(text.empty());
    return synthtest::parse(text);
}

double dbRms(const std::vector<float>& s, const Song& song, int firstBar, int lastBar) {
    const int64_t a = barStartSample(song, firstBar), b = barStartSample(song, lastBar + 1);
    return 20 * std::log10(synthtest::rms(s, size_t(a), size_t(b - a)) + 1e-12);
}

}  // namespace

TEST(QuorilSong, MeasuresUpAsAPieceOfMusic) {
    const Song song = loadQuoril();
    // Two to three minutes, bars of a whole number of 60 Hz frames.
    const double seconds = double(songSampleCount(song)) / SynthSampleRate;
    EXPECT_GE(seconds, 120.0);
    EXPECT_LE(seconds, 180.0);
    EXPECT_DOUBLE_EQ(samplesPerBar(song) * 60 / SynthSampleRate, 112.0);
    std::map<std::string, int> sections;
    for (const Section& s : song.sections) sections[s.name] = s.firstBar;
    for (const char* name : {"intro", "build", "main", "bridge", "breakdown", "rise", "main2", "outro"}) {
        EXPECT_EQ(sections.count(name), 1u) << name;
    }
    ASSERT_EQ(song.sections.front().firstBar, 1);

    std::vector<float> s;
    RenderStats stats;
    std::string error;
    ASSERT_TRUE(renderSong(song, s, stats, error)) << error;
    EXPECT_LE(synthtest::peak(s), LimiterCeiling);
    // The limiter catches peaks; it does not carry the whole mix.
    EXPECT_LT(stats.maxReductionDb, 6.0);

    const int main = sections["main"], bridge = sections["bridge"], breakdown = sections["breakdown"];
    const double intro = dbRms(s, song, 1, sections["build"] - 1);
    const double full = dbRms(s, song, main, bridge - 1);
    const double calm = dbRms(s, song, breakdown, sections["rise"] - 1);
    EXPECT_GT(full, -16.0);
    EXPECT_GT(full - intro, 4.0);
    EXPECT_GT(full - calm, 2.0);

    // In the main part each beat's first 60 ms are louder than the 60 ms half a beat
    // later, clearly so on average.
    const double beat = samplesPerBar(song) / song.beatsPerBar;
    const size_t window = size_t(0.06 * SynthSampleRate);
    int louder = 0, beats = 0;
    double ratios = 0;
    for (double t = double(barStartSample(song, main)); t < double(barStartSample(song, bridge)); t += beat, ++beats) {
        const double ratio = synthtest::rms(s, size_t(t), window) / synthtest::rms(s, size_t(t + beat / 2), window);
        ratios += ratio;
        if (ratio > 1.0) ++louder;
    }
    EXPECT_EQ(louder, beats);
    EXPECT_GT(ratios / beats, 1.4);
    // No offset: each channel averages to zero.
    for (size_t side = 0; side < 2; ++side) {
        double sum = 0;
        for (size_t i = side; i < s.size(); i += 2) sum += s[i];
        EXPECT_LT(std::fabs(sum / double(s.size() / 2)), 1e-3) << "side " << side;
    }
}
