// Integrated loudness and true peak (see synth_loudness.h).
#include "tools/synth/synth_loudness.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// One second-order section, direct form I.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double step(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

// The K-weighting curve at any sample rate: a high shelf of about +4 dB above 1.7 kHz
// (the head) followed by a high pass near 38 Hz, both from their analogue prototypes
// through the bilinear transform.
void kWeighting(int rate, Biquad& shelf, Biquad& highPass) {
    const double pi = std::numbers::pi;
    {
        const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
        const double k = std::tan(pi * f0 / rate);
        const double vh = std::pow(10.0, gainDb / 20.0);
        const double vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        shelf = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan(pi * f0 / rate);
        const double a0 = 1.0 + k / q + k * k;
        highPass = {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    }
}

double lufsOf(double meanSquareSum) { return -0.691 + 10.0 * std::log10(meanSquareSum); }

double integratedLoudness(const std::vector<float>& stereo, int rate) {
    const size_t frames = stereo.size() / 2;
    // Mean squares of K-weighted audio over 100 ms quarters; a block is four of them
    // (400 ms, overlapping by 75%).
    const size_t quarter = size_t(std::lround(rate * 0.1));
    std::vector<double> quarters;
    Biquad shelf[2], highPass[2];
    for (int c = 0; c < 2; ++c) kWeighting(rate, shelf[c], highPass[c]);
    double sum = 0;
    size_t inQuarter = 0;
    for (size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            const double y = highPass[c].step(shelf[c].step(stereo[2 * i + size_t(c)]));
            sum += y * y;
        }
        if (++inQuarter == quarter) {
            quarters.push_back(sum / double(quarter));
            sum = 0;
            inQuarter = 0;
        }
    }
    std::vector<double> blocks;
    for (size_t q = 3; q < quarters.size(); ++q)
        blocks.push_back((quarters[q - 3] + quarters[q - 2] + quarters[q - 1] + quarters[q]) / 4.0);
    // Gate: blocks below -70 LUFS, then blocks 10 LU under the loudness of the rest.
    const auto meanAbove = [&](double gate, double& mean) {
        double total = 0;
        size_t n = 0;
        for (double z : blocks)
            if (z > 0 && lufsOf(z) > gate) total += z, ++n;
        mean = n ? total / double(n) : 0.0;
        return n > 0;
    };
    double mean = 0;
    if (!meanAbove(-70.0, mean)) return -70.0;
    const double relativeGate = lufsOf(mean) - 10.0;
    if (!meanAbove(relativeGate, mean)) return -70.0;
    return lufsOf(mean);
}

// Four phases of a windowed-sinc interpolator; phase p gives the value p / 4 of the
// way from one sample to the next. Each phase sums to 1 so that steady levels pass
// unchanged.
constexpr int Oversampling = 4;
constexpr int TapsPerPhase = 24;

struct Interpolator {
    double taps[Oversampling][TapsPerPhase];
    Interpolator() {
        const double pi = std::numbers::pi;
        const int half = TapsPerPhase / 2;
        for (int p = 0; p < Oversampling; ++p) {
            double total = 0;
            for (int t = 0; t < TapsPerPhase; ++t) {
                // Distance from the interpolated point to input sample t (sample half - 1
                // is the one just before the point).
                const double x = double(t - (half - 1)) - double(p) / Oversampling;
                const double sinc = x == 0 ? 1.0 : std::sin(pi * x) / (pi * x);
                const double w = 0.5 + 0.5 * std::cos(pi * x / (half + 1));  // Hann, zero past the ends
                taps[p][t] = sinc * w;
                total += taps[p][t];
            }
            for (int t = 0; t < TapsPerPhase; ++t) taps[p][t] /= total;
        }
    }
};

double truePeak(const std::vector<float>& stereo, double& samplePeak) {
    static const Interpolator interp;
    const int64_t frames = int64_t(stereo.size() / 2);
    const int half = TapsPerPhase / 2;
    double peak = 0;
    samplePeak = 0;
    for (int c = 0; c < 2; ++c) {
        const auto at = [&](int64_t i) { return i < 0 || i >= frames ? 0.0 : double(stereo[size_t(2 * i + c)]); };
        for (int64_t i = 0; i < frames; ++i) {
            samplePeak = std::max(samplePeak, std::fabs(at(i)));
            for (int p = 1; p < Oversampling; ++p) {
                double y = 0;
                for (int t = 0; t < TapsPerPhase; ++t) y += interp.taps[p][t] * at(i - (half - 1) + t);
                peak = std::max(peak, std::fabs(y));
            }
        }
    }
    return std::max(peak, samplePeak);
}

double decibels(double amplitude) { return amplitude > 0 ? 20.0 * std::log10(amplitude) : -300.0; }

}  // namespace

LoudnessReport measureLoudness(const std::vector<float>& stereo, int rate) {
    LoudnessReport r;
    if (rate <= 0) return r;
    r.integratedLufs = integratedLoudness(stereo, rate);
    double samplePeak = 0;
    r.truePeakDb = decibels(truePeak(stereo, samplePeak));
    r.samplePeakDb = decibels(samplePeak);
    return r;
}

bool decodeMp3ToFloat(const std::string& path, std::vector<float>& stereo, int& rate, std::string& error) {
    stereo.clear();
    int err = 0;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh) {
        error = "cannot start the MP3 decoder to measure " + path;
        return false;
    }
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    mpg123_format_none(mh);
    // Floats at whatever rate the file has: nothing is clipped or resampled on the way.
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(mh, rates[i], MPG123_STEREO | MPG123_MONO, MPG123_ENC_FLOAT_32);
    long fileRate = 0;
    int channels = 0, encoding = 0;
    bool ok = mpg123_open(mh, path.c_str()) == MPG123_OK &&
              mpg123_getformat(mh, &fileRate, &channels, &encoding) == MPG123_OK;
    std::vector<unsigned char> buf(1 << 16);
    while (ok) {
        size_t done = 0;
        const int r = mpg123_read(mh, buf.data(), buf.size(), &done);
        const size_t n = done / sizeof(float);
        for (size_t i = 0; i < n; ++i) {
            float v;
            std::memcpy(&v, buf.data() + i * sizeof(float), sizeof v);
            stereo.push_back(v);
            if (channels == 1) stereo.push_back(v);
        }
        if (r == MPG123_DONE) break;
        ok = r == MPG123_OK || r == MPG123_NEW_FORMAT;
    }
    mpg123_close(mh);
    mpg123_delete(mh);
    if (!ok) {
        error = "cannot decode " + path + " to measure it";
        return false;
    }
    rate = int(fileRate);
    return true;
}
