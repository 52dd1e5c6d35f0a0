// gltolv-tool synth: renders a song text to MP3 (and WAV) and prints its timing.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/clock.h"
#include "tools/commands.h"
#include "tools/common/file_io.h"
#include "tools/synth/synth_encode.h"
#include "tools/synth/synth_loudness.h"
#include "tools/synth/synth_render.h"
#include "tools/synth/synth_song.h"

namespace {

// Runs the synth command. It reads the song file, rejects NUL bytes, parses it, checks the
// --from/--to stretch and an optional --solo list, and prints the timing. It then renders the
// whole song, cuts the stretch out as 16-bit PCM, and writes an optional WAV and the MP3. The MP3
// is decoded again and measured, and render stats and timings are printed. Usage faults return 2,
// file, parse, render and encoding faults return 1, success 0.
constexpr int Kbps = 192;
// Timeline frame rate from core/clock.h; every frame count printed here uses it.
constexpr double FramesPerSecond = FrameRate;

const char* const Usage =
    "synth SONG OUT.mp3 [--wav OUT.wav]       render a song text to MP3 and print its sections (docs/song-format.md)\n"
    "synth ... [--from S] [--to S] [--solo CHANNEL,...]   only that stretch, only those channels";
// The one-line form printed after usage errors.
const char* const CommandLine = "synth SONG OUT.mp3 [--wav OUT.wav] [--from S] [--to S] [--solo CHANNEL,...]";

// Timeline frames round to the nearest whole frame, halves to even.
long long frameOf(double seconds) { return std::llrint(seconds * FramesPerSecond); }

bool parseSeconds(const std::string& text, double& v) {
    // from_chars takes no leading '+' or whitespace, and the whole text must be consumed.
    // Infinity, NaN and negatives are refused, so '2.5' passes and '2.5s' or '-1' do not.
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && ptr == text.data() + text.size() && std::isfinite(v) && v >= 0;
}

void printTiming(const Song& song, const std::string& path) {
    const double bar = barSeconds(song);
    const double beat = bar / song.beatsPerBar;
    // Length covers all bars plus the tail.
    const double length = double(songSampleCount(song)) / SynthSampleRate;
    std::printf("song \"%s\" (%s)\n", song.title.c_str(), path.c_str());
    std::printf("tempo %.3f BPM, %d beats per bar, %d steps per bar\n", songBpm(song), song.beatsPerBar,
                song.stepsPerBar);
    std::printf("beat %.6f s = %.3f frames; bar %.6f s = %.3f frames\n", beat, beat * FramesPerSecond, bar,
                bar * FramesPerSecond);
    std::printf("length %.3f s = %lld frames = %lld samples (%d bars and a %.3f s tail)\n", length, frameOf(length),
                static_cast<long long>(songSampleCount(song)), song.bars, song.tail);
    std::printf("sections:\n");
    for (const Section& s : song.sections) {
        // Section starts use the same sample positions the render uses, so printed times match the
        // audio.
        const double t = double(barStartSample(song, s.firstBar)) / SynthSampleRate;
        std::printf("  bar %4d  %9.3f s  frame %6lld  %s\n", s.firstBar, t, frameOf(t), s.name.c_str());
    }
    // bars + 1 starts the bar after the last one: the end of the arrangement, tail excluded.
    const double end = double(barStartSample(song, song.bars + 1)) / SynthSampleRate;
    std::printf("  bar %4d  %9.3f s  frame %6lld  (end of the last bar)\n", song.bars + 1, end, frameOf(end));
}

// Empties the cells of every channel not named in the comma-separated list.
bool keepOnlyChannels(Song& song, const std::string& list, std::string& error) {
    std::vector<bool> keep(song.channels.size(), false);
    size_t start = 0;
    // The <= lets a trailing empty item, as in 'a,', be looked up too; an empty name matches no
    // channel unless one has that name, so it fails.
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        const std::string name = list.substr(start, end - start);
        bool found = false;
        for (size_t c = 0; c < song.channels.size(); ++c) {
            // Every channel with the name is kept; a name repeated in the list is harmless.
            if (song.channels[c] == name) keep[c] = found = true;
        }
        if (!found) {
            error = "--solo: no channel named '" + name + "'";
            return false;
        }
        // Past the last item, start becomes size + 1 and the loop ends.
        start = end + 1;
    }
    for (ArrangeRow& row : song.rows) {
        for (size_t c = 0; c < row.cells.size(); ++c) {
            // Only the arrangement cells are cleared, so automation and effect settings stay as
            // parsed.
            if (!keep[c]) row.cells[c].clear();
        }
    }
    return true;
}

int synthCommand(const std::vector<std::string>& args) {
    std::string songPath, mp3Path, wavPath, solo;
    double from = 0, to = -1;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Each of these takes the next argument as its value, even one starting with '-'; a
        // repeated option keeps its last value.
        if (a == "--wav" || a == "--from" || a == "--to" || a == "--solo") {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "synth: %s needs a value\nusage: gltolv-tool %s\n", a.c_str(), CommandLine);
                return 2;
            }
            const std::string& v = args[++i];
            if (a == "--wav") {
                wavPath = v;
            } else if (a == "--solo") {
                solo = v;
            } else if (!parseSeconds(v, a == "--from" ? from : to)) {
                std::fprintf(stderr, "synth: %s needs seconds (a number from 0), not '%s'\n", a.c_str(), v.c_str());
                return 2;
            }
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "synth: unknown option '%s'\nusage: gltolv-tool %s\n", a.c_str(), CommandLine);
            return 2;
        } else if (songPath.empty()) {
            songPath = a;
        } else if (mp3Path.empty()) {
            mp3Path = a;
        } else {
            std::fprintf(stderr, "synth: unexpected '%s'\nusage: gltolv-tool %s\n", a.c_str(), CommandLine);
            return 2;
        }
    }
    if (songPath.empty() || mp3Path.empty()) {
        std::fprintf(stderr, "usage: gltolv-tool %s\n", CommandLine);
        return 2;
    }

    std::vector<uint8_t> bytes;
    if (!readInputFile("synth", songPath, bytes)) return 1;
    const std::string text(bytes.begin(), bytes.end());
    // A NUL byte means this is no text file; messages quoting the line would stop at it.
    if (const size_t nul = text.find('\0'); nul != std::string::npos) {
        // Counts the newlines before the NUL to name its 1-based line.
        const long line = 1 + long(std::count(text.begin(), text.begin() + long(nul), '\n'));
        std::fprintf(stderr, "synth: %s: line %ld: a NUL byte; a song is a text file\n", songPath.c_str(), line);
        return 1;
    }
    Song song;
    std::string error;
    if (!parseSong(text, song, error)) {
        std::fprintf(stderr, "synth: %s: %s\n", songPath.c_str(), error.c_str());
        return 1;
    }
    const double length = double(songSampleCount(song)) / SynthSampleRate;
    // The default --to of -1 means the song's end, tail included.
    if (to < 0) to = length;
    // The stretch must be non-empty and inside the rendered length; a --from alone past the end
    // also fails here.
    if (from >= to || to > length) {
        std::fprintf(stderr, "synth: --from %.3f --to %.3f is not a stretch of the song (0 to %.3f s)\n", from, to,
                     length);
        return 2;
    }
    // Solo comes after parsing, since the channel names come from the song.
    if (!solo.empty() && !keepOnlyChannels(song, solo, error)) {
        std::fprintf(stderr, "synth: %s\n", error.c_str());
        return 2;
    }
    // Timing is printed for the whole song even when a stretch or solo is chosen.
    printTiming(song, songPath);

    const auto started = std::chrono::steady_clock::now();
    std::vector<float> stereo;
    RenderStats stats;
    // The whole song is rendered even for a stretch, so echo, reverb and notes started before
    // --from sound as in the full mix.
    if (!renderSong(song, stereo, stats, error)) {
        std::fprintf(stderr, "synth: %s: %s\n", songPath.c_str(), error.c_str());
        return 1;
    }
    const auto rendered = std::chrono::steady_clock::now();
    // Seconds round to whole sample frames: --from 1.5 starts at frame 66150.
    const size_t first = size_t(std::llround(from * SynthSampleRate));
    const size_t last = size_t(std::llround(to * SynthSampleRate));
    const std::vector<int16_t> pcm = toPcm16(stereo, first, last - first);
    if (!wavPath.empty()) {
        if (!writeWav(wavPath, pcm, error)) {
            std::fprintf(stderr, "synth: %s\n", error.c_str());
            return 1;
        }
        // pcm holds two values per frame, so its size halved is the frame count.
        std::printf("wrote %s (16-bit WAV, %.3f s)\n", wavPath.c_str(), double(pcm.size() / 2) / SynthSampleRate);
    }
    if (!writeMp3(mp3Path, pcm, Kbps, error)) {
        std::fprintf(stderr, "synth: %s\n", error.c_str());
        return 1;
    }
    const auto encoded = std::chrono::steady_clock::now();
    // Encoding moves the peaks, so they are measured on what a player decodes.
    std::vector<float> decoded;
    int decodedRate = 0;
    if (!decodeMp3ToFloat(mp3Path, decoded, decodedRate, error)) {
        std::fprintf(stderr, "synth: %s\n", error.c_str());
        return 1;
    }
    // Measured at the rate the decoder reports, on what a player would hear.
    const LoudnessReport loudness = measureLoudness(decoded, decodedRate);
    const auto secs = [](auto d) { return std::chrono::duration<double>(d).count(); };
    std::printf("wrote %s (MP3 %d kbps, %d Hz stereo, %.3f s)\n", mp3Path.c_str(), Kbps, SynthSampleRate,
                double(pcm.size() / 2) / SynthSampleRate);
    std::printf("%zu notes, up to %d voices; peak before the limiter %.3f, gain reduction up to %.1f dB\n", stats.notes,
                stats.maxVoices, stats.peakBeforeLimiter, stats.maxReductionDb);
    std::printf("the MP3 measures: integrated loudness %.1f LUFS, true peak %.1f dBTP (sample peak %.1f dBFS)\n",
                loudness.integratedLufs, loudness.truePeakDb, loudness.samplePeakDb);
    // Render and encode times come from steady_clock, so clock changes do not skew them.
    std::printf("rendered in %.1f s, encoded in %.1f s\n", secs(rendered - started), secs(encoded - rendered));
    return 0;
}

}  // namespace

const ToolCommand SynthCommand = {"synth", Usage, &synthCommand};
