// Writes the synthesizer's stereo samples to files: 16-bit WAV and MP3 through
// libmp3lame (44.1 kHz stereo, with the info tag that tells decoders the exact length).
// Making the samples is synth_render's job.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Converts interleaved float stereo in [-1, 1] to 16-bit samples, rounding to nearest.
std::vector<int16_t> toPcm16(const std::vector<float>& stereo, size_t firstFrame, size_t frameCount);

// Both return false with a message naming the file on failure.
bool writeWav(const std::string& path, const std::vector<int16_t>& pcm, std::string& error);
bool writeMp3(const std::string& path, const std::vector<int16_t>& pcm, int kbps, std::string& error);
