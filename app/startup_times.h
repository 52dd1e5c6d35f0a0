// When the steps of start-up were reached, in milliseconds after the process
// started (the kernel's start time, so library loading counts too). The benchmark
// reports them; nothing else depends on them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class StartupStep { DisplayReady, MusicOpen, LoadingScreen, LoadingDone, FirstFrame };

// Records the step the first time it is reached; later calls keep the first time.
void startupReached(StartupStep step);

struct StartupTime {
    std::string name;  // "loading screen"
    double ms = 0;
};
// The steps reached so far, in the order above.
std::vector<StartupTime> startupTimes();
