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
// Milliseconds since the process started, for a step reached on another thread:
// that thread reads the time, the main thread records it with startupReachedAt.
double startupElapsedMs();
void startupReachedAt(StartupStep step, double ms);

struct StartupTime {
    std::string name;  // "loading screen"
    double ms = 0;
};
// The steps reached so far, in the order above.
std::vector<StartupTime> startupTimes();
