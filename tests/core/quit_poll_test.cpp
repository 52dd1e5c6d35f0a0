// The quit poll: long loops call it freely; it looks only now and then, only on the
// thread that registered the poller, and not at all without one.
#include <gtest/gtest.h>

#include <thread>

#include "core/quit_poll.h"

namespace {
int Looks = 0;
void countLook() { ++Looks; }
}  // namespace

TEST(QuitPoll, LooksAtOnceThenOnlyWhenTheIntervalHasPassed) {
    Looks = 0;
    setQuitPoller(countLook, 3600 * 1000);
    pollQuit();
    EXPECT_EQ(Looks, 1);
    for (int i = 0; i < 1000; ++i) pollQuit();
    EXPECT_EQ(Looks, 1);  // an hour has not passed
    setQuitPoller(countLook, 0);
    pollQuit();
    pollQuit();
    EXPECT_EQ(Looks, 3);  // no interval: every call looks
    setQuitPoller(nullptr);
    pollQuit();
    EXPECT_EQ(Looks, 3);
}

TEST(QuitPoll, OtherThreadsNeverLook) {
    Looks = 0;
    setQuitPoller(countLook, 0);
    std::thread other([] {
        for (int i = 0; i < 100; ++i) pollQuit();
    });
    other.join();
    EXPECT_EQ(Looks, 0);
    pollQuit();
    EXPECT_EQ(Looks, 1);
    setQuitPoller(nullptr);
}
