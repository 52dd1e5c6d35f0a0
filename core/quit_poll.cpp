// The quit poll: a function pointer, its thread and when it last ran.
#include "core/quit_poll.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {
// Other threads (the material maker) may pass through code that polls: they only
// read these two, and leave.
std::atomic<QuitPoller> Poller{nullptr};
std::atomic<std::thread::id> PollThread{};
std::chrono::steady_clock::duration Interval{};
std::chrono::steady_clock::time_point LastPoll{};
bool Polled = false;
}  // namespace

void setQuitPoller(QuitPoller poller, int32_t intervalMs) {
    Poller = nullptr;
    Interval = std::chrono::milliseconds(intervalMs);
    Polled = false;
    PollThread = std::this_thread::get_id();
    Poller = poller;
}

void pollQuit() {
    const QuitPoller poller = Poller;
    if (!poller || std::this_thread::get_id() != PollThread.load()) return;
    // Only when to look depends on the clock; nothing drawn does.
    const auto now = std::chrono::steady_clock::now();
    if (Polled && now - LastPoll < Interval) return;
    Polled = true;
    LastPoll = now;
    poller();
}
