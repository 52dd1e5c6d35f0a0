// Loudness and true peak of stereo audio, measured the way streaming services and
// broadcasters measure them: integrated loudness in LUFS (K-weighted, gated over
// 400 ms blocks) and the true peak in dBTP (the highest point between samples,
// found by four-times oversampling). The synth tool prints both for the MP3 it
// writes, since encoding moves the peaks.
#pragma once
#include <string>
#include <vector>

struct LoudnessReport {
    double integratedLufs = -70.0;  // -70 and below: silence (every block gated out)
    double truePeakDb = -300.0;     // dBTP; -300 for digital silence
    double samplePeakDb = -300.0;   // the largest sample, dBFS
};

// Interleaved stereo at `rate` samples per second, full scale at 1.0.
LoudnessReport measureLoudness(const std::vector<float>& stereo, int rate);

// Decodes a whole MP3 file to interleaved float stereo (a mono file is spread to both
// sides), skipping the encoder's delay and padding. False with a message naming the
// file when it cannot be read.
bool decodeMp3ToFloat(const std::string& path, std::vector<float>& stereo, int& rate, std::string& error);
