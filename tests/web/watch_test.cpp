// `live web --watch`: a saved source is redrawn and pushed, a broken save keeps the
// picture and says why, and a source saved before any player answers reaches the
// player that comes later.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "live/live_protocol.h"
#include "test_support.h"
#include "web_test_support.h"

namespace {

std::string source(int tracks) {
    std::string s = "title \"watch\"\nend 20\n";
    for (int i = 0; i < tracks; ++i)
        s += "track \"t\" { start " + std::to_string(i) + "  end 20  layer " + std::to_string(i) +
             "  effect GL STATE { param NAME text CLEAR  param VALUE constant 7 } }\n";
    return s;
}

// Polls until `test` holds or `seconds` pass.
template <class Test>
bool within(double seconds, Test test) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(seconds * 1000));
    while (std::chrono::steady_clock::now() < deadline) {
        if (test()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return test();
}

}  // namespace

TEST(LiveWebWatch, RedrawsAndPushesEverySaveAndReachesAPlayerThatComesLater) {
    const auto dir = makeTempDir("web-watch");
    std::ofstream(dir / "show.tls") << source(1);
    const std::string socket = (dir / "player.sock").string();
    ProcessGroups programs;
    programs.start({GLTOLV_TOOL, "live", "web", "--watch", "show.tls", "--socket", socket}, dir, {}, dir / "web.log");
    std::string url, token;
    int port = 0;
    ASSERT_TRUE(awaitWebAddress(dir / "web.log", 20, url, port, token)) << fileText(dir / "web.log");
    const std::string p = std::to_string(port);
    auto get = [&](const std::string& path, std::string& body) {
        return rawHttp(port, "GET " + path + "?token=" + token + " HTTP/1.1\r\nHost: 127.0.0.1:" + p +
                                 "\r\nConnection: close\r\n\r\n",
                       &body);
    };
    std::string body;
    // No player yet: the picture is there, the push waits.
    ASSERT_TRUE(within(5, [&] { return get("/timeline.svg", body) == 200; })) << body;
    EXPECT_TRUE(within(5, [&] {
        return get("/status", body) == 200 && body.find("not pushed: no player listens on") != std::string::npos;
    })) << body;
    EXPECT_NE(body.find("\"player\": false"), std::string::npos) << body;

    StandInPlayer player(socket);
    ASSERT_TRUE(player.listening());
    ASSERT_TRUE(within(5, [&] { return player.changes().size() == 1; })) << fileText(dir / "web.log");
    EXPECT_EQ(player.changes()[0].type, uint32_t(LiveRequest::Push));
    EXPECT_EQ(get("/status", body), 200);
    EXPECT_NE(body.find("\"version\": 1, \"problem\": \"\""), std::string::npos) << body;

    // A save: a new picture and a new push.
    std::ofstream(dir / "show.tls", std::ios::trunc) << source(3);
    ASSERT_TRUE(within(5, [&] { return player.changes().size() == 2; })) << fileText(dir / "web.log");
    EXPECT_EQ(get("/timeline.svg", body), 200);
    EXPECT_NE(body.find("data-layer=\"2\""), std::string::npos);
    EXPECT_GT(player.changes()[1].payload.size(), player.changes()[0].payload.size());

    // A broken save: the picture stays, nothing is pushed, the page is told.
    std::ofstream(dir / "show.tls", std::ios::trunc) << "track \"t\" { start 0 end\n";
    ASSERT_TRUE(within(5, [&] {
        return get("/status", body) == 200 && body.find("show.tls:") != std::string::npos;
    })) << body;
    EXPECT_NE(body.find("\"version\": 2"), std::string::npos) << body;
    EXPECT_EQ(get("/timeline.svg", body), 200);
    EXPECT_NE(body.find("data-layer=\"2\""), std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(player.changes().size(), 2u);
}
