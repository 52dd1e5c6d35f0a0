#include "app/startup_times.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <ctime>

namespace {
constexpr std::array<const char*, 5> StepNames = {"display", "music open", "loading screen", "loading done",
                                                  "first frame"};
std::array<double, StepNames.size()> Reached = {-1, -1, -1, -1, -1};

double bootMs() {
    timespec t{};
    clock_gettime(CLOCK_BOOTTIME, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// The process's start in ms since boot, from /proc (clock ticks: 10 ms steps on
// most kernels); the time of the first call when /proc cannot tell.
double processStartMs() {
    static const double start = [] {
        const double fallback = bootMs();
        FILE* f = std::fopen("/proc/self/stat", "r");
        if (!f) return fallback;
        char buf[1024];
        const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
        std::fclose(f);
        buf[n] = 0;
        // The command name may hold spaces and brackets: fields count from the last ')'.
        const char* p = nullptr;
        for (const char* c = buf; *c; ++c)
            if (*c == ')') p = c;
        if (!p) return fallback;
        // After the name come the state (field 3) ... the start time (field 22).
        const char* s = p + 1;
        for (int field = 3; field < 22; ++field) {
            while (*s == ' ') ++s;
            while (*s && *s != ' ') ++s;
        }
        unsigned long long ticks = 0;
        if (std::sscanf(s, " %llu", &ticks) != 1) return fallback;
        const long hz = sysconf(_SC_CLK_TCK);
        return hz > 0 ? ticks * 1000.0 / hz : fallback;
    }();
    return start;
}
}  // namespace

double startupElapsedMs() { return bootMs() - processStartMs(); }

void startupReachedAt(StartupStep step, double ms) {
    double& at = Reached[static_cast<size_t>(step)];
    if (at < 0) at = ms;
}

void startupReached(StartupStep step) { startupReachedAt(step, startupElapsedMs()); }

std::vector<StartupTime> startupTimes() {
    std::vector<StartupTime> out;
    for (size_t i = 0; i < StepNames.size(); ++i)
        if (Reached[i] >= 0) out.push_back({StepNames[i], Reached[i]});
    return out;
}
