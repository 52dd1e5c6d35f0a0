// The flare watch's table: per scene and light, whether its fading is known wrong and
// the runs of real steps since.
#include "render/flare_watch.h"

#include <map>
#include <utility>

namespace {
struct LightWatch {
    bool wrong = false;
    int32_t unobstructedRun = 0, obstructedRun = 0;
};

FlareFrame Current = FlareFrame::Off;
std::map<std::pair<uint32_t, size_t>, LightWatch> Lights;
bool Failed = false;
}  // namespace

void flareWatchSetFrame(FlareFrame kind) { Current = kind; }

void flareWatchStep(uint32_t scene, size_t light, bool unobstructed) {
    if (Current == FlareFrame::Off) return;
    LightWatch& w = Lights[{scene, light}];
    if (Current == FlareFrame::Unseen) {
        w = LightWatch{true, 0, 0};
        return;
    }
    if (unobstructed) {
        ++w.unobstructedRun;
        w.obstructedRun = 0;
    } else {
        ++w.obstructedRun;
        w.unobstructedRun = 0;
    }
    if (w.unobstructedRun >= FlareSettleIn || w.obstructedRun >= FlareSettleOut) w.wrong = false;
    if (Current == FlareFrame::Output && w.wrong) Failed = true;
}

bool flareWatchFailed() { return Failed; }

void flareWatchReset() {
    Current = FlareFrame::Off;
    Lights.clear();
    Failed = false;
}
