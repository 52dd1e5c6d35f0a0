// WAV and MP3 output of rendered songs.
#include "tools/synth/synth_encode.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "resources/bytes.h"
#include "tools/synth/synth_song.h"

// The requested range is clamped to the frames that exist, so a request running past the end
// yields fewer frames or none: with 10 frames, firstFrame 8 and frameCount 5 give 2 frames (4
// samples). Each sample is clamped to [-1, 1] and scaled by 32767, so full scale maps to ±32767
// and -32768 never appears.
std::vector<int16_t> toPcm16(const std::vector<float>& stereo, size_t firstFrame, size_t frameCount) {
    const size_t frames = stereo.size() / 2;
    firstFrame = std::min(firstFrame, frames);
    frameCount = std::min(frameCount, frames - firstFrame);
    std::vector<int16_t> pcm(frameCount * 2);
    for (size_t i = 0; i < pcm.size(); ++i) {
        const double v = std::clamp(double(stereo[firstFrame * 2 + i]), -1.0, 1.0) * 32767.0;
        pcm[i] = int16_t(std::lround(v));
    }
    return pcm;
}

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Lets unique_ptr hand the encoder to lame_close on every return path of writeMp3.
struct LameCloser {
    void operator()(lame_global_flags* g) const { lame_close(g); }
};

}  // namespace

// The file is built in memory as a 44-byte header and a body and written in two calls. The RIFF
// size is the 36 header bytes after it plus the data. The byte rate is 4 bytes per frame (2
// channels of 2 bytes) and the block alignment is 4. fflush is checked so a buffered write error
// shows up here rather than going unseen.
bool writeWav(const std::string& path, const std::vector<int16_t>& pcm, std::string& error) {
    const uint32_t dataBytes = uint32_t(pcm.size() * 2);
    std::vector<uint8_t> head;
    ByteWriter h{head};
    h.bytes("RIFF", 4);
    h.u32(36 + dataBytes);
    h.bytes("WAVEfmt ", 8);
    h.u32(16);
    h.u16(1);  // PCM
    h.u16(2);
    h.u32(SynthSampleRate);
    h.u32(SynthSampleRate * 4);
    h.u16(4);
    h.u16(16);
    h.bytes("data", 4);
    h.u32(dataBytes);
    std::vector<uint8_t> body;
    body.reserve(dataBytes);
    ByteWriter b{body};
    for (int16_t s : pcm) b.u16(uint16_t(s));
    File f(std::fopen(path.c_str(), "wb"));
    if (!f || std::fwrite(head.data(), 1, head.size(), f.get()) != head.size() ||
        std::fwrite(body.data(), 1, body.size(), f.get()) != body.size() || std::fflush(f.get()) != 0) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool writeMp3(const std::string& path, const std::vector<int16_t>& pcm, int kbps, std::string& error) {
    std::unique_ptr<lame_global_flags, LameCloser> gf(lame_init());
    if (!gf) {
        error = "cannot start the MP3 encoder";
        return false;
    }
    lame_set_in_samplerate(gf.get(), SynthSampleRate);
    lame_set_out_samplerate(gf.get(), SynthSampleRate);
    lame_set_num_channels(gf.get(), 2);
    lame_set_mode(gf.get(), JOINT_STEREO);
    lame_set_brate(gf.get(), kbps);
    lame_set_quality(gf.get(), 3);
    // The info tag carries the encoder delay and padding, so decoders give back
    // exactly the samples that went in.
    lame_set_bWriteVbrTag(gf.get(), 1);
    lame_set_write_id3tag_automatic(gf.get(), 0);
    if (lame_init_params(gf.get()) < 0) {
        error = "the MP3 encoder refused its settings";
        return false;
    }
    // "w+b": lame_mp3_tags_fid reads the first frame back to fill in the tag.
    File f(std::fopen(path.c_str(), "w+b"));
    if (!f) {
        error = "cannot write " + path;
        return false;
    }
    constexpr size_t Chunk = 8192;  // frames per call
    // The worst-case output of one encode call is 1.25 times the frames plus 7200 bytes, here
    // 10240 + 7200 = 17440 bytes. The flush at the end fits in the same buffer.
    std::vector<unsigned char> out(Chunk * 5 / 4 + 7200);
    const size_t frames = pcm.size() / 2;
    bool ok = true;
    // The loop stops at the first failed encode or short write. n counts frames, which
    // lame_encode_buffer_interleaved takes per channel, and the const_cast only meets its
    // non-const short pointer parameter.
    for (size_t at = 0; at < frames && ok; at += Chunk) {
        const int n = int(std::min(Chunk, frames - at));
        const int bytes = lame_encode_buffer_interleaved(gf.get(), const_cast<short*>(pcm.data() + 2 * at), n,
                                                         out.data(), int(out.size()));
        ok = bytes >= 0 && std::fwrite(out.data(), 1, size_t(bytes), f.get()) == size_t(bytes);
    }
    if (ok) {
        const int bytes = lame_encode_flush(gf.get(), out.data(), int(out.size()));
        ok = bytes >= 0 && std::fwrite(out.data(), 1, size_t(bytes), f.get()) == size_t(bytes);
    }
    if (ok) {
        // This runs only after the flush has written every frame, so the tag it writes into the
        // first frame carries the final length and padding.
        lame_mp3_tags_fid(gf.get(), f.get());
        ok = std::fflush(f.get()) == 0 && !std::ferror(f.get());
    }
    if (!ok) error = "cannot encode or write " + path;
    return ok;
}
