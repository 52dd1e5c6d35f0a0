// Value of an animated timeline parameter at a track-local frame.
#include <cmath>
#include <cstdint>

#include "core/rounding.h"
#include "timeline/script.h"

namespace {

// Widest spectrum window summed. The window wraps around the 512 bands, so wider
// ones only repeat them; the cap keeps a corrupt width from costing seconds per frame.
constexpr int32_t SpectrumWidthMax = 65535;

double sineValue(const Param& p, int32_t t, int32_t trackLength) {
    double periodFrames = double(trackLength / 2) + 1.0;
    if (periodFrames == 0.0) return NAN;  // length -2 or -3: no period to run over
    return std::sin(double(p.frequency) * double(t) * double(Pi32) / periodFrames + double(p.phase)) *
               double(p.amplitude) +
           double(p.offset);
}

double spectrumValue(const Param& p, const float* bands) {
    int32_t w = std::min(nearest(double(p.phase) * 511.0), SpectrumWidthMax);
    int32_t h = w / 2;
    int64_t c = int64_t(nearest(double(p.frequency) * 511.0)) - h;
    double s = 0.0;
    if (bands) {
        // A triangular window of square-root weights peaking at band c + h;
        // band indices wrap, below 0 as well as past 511.
        for (int32_t i = 0; i <= w; ++i) {
            int64_t band = (c + i) % SpectrumBandTotal;
            if (band < 0) band += SpectrumBandTotal;
            s += double(bands[band]) * std::sqrt(double(h + 1 - std::abs(i - h)));
        }
    }
    if (h >= 1) s /= double(w + 1) * std::sqrt(double(h)) * 0.7;
    return double(p.amplitude) * s + double(p.offset);
}

}  // namespace

float paramValue(const Param& param, int32_t localTime, int32_t trackLength, const float* bands) {
    double v = 0.0;
    switch (param.mode) {
        case ParamMode::Constant:
            v = param.constant;
            break;
        case ParamMode::LinearCurve: {
            // An empty curve leaves its output alone: 0.
            Vec3 out{};
            trackEvaluateLinear(param.curve, localTime, out);
            v = out.x;
            break;
        }
        case ParamMode::SplineCurve: {
            Vec3 out{};
            trackEvaluate(param.curve, localTime, out);
            v = out.x;
            break;
        }
        case ParamMode::Sine:
            v = sineValue(param, localTime, trackLength);
            break;
        case ParamMode::Spectrum:
            v = spectrumValue(param, bands);
            break;
    }
    if (std::isnan(v)) v = 0.0;
    float r = float(v);
    if (r < param.minimum)
        r = param.minimum;
    else if (r > param.maximum)
        r = param.maximum;
    return r;
}
