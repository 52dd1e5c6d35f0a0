// The live page in a real browser: the player in development mode on a small
// production, `gltolv-tool live web --watch` beside it, and headless Chromium driven
// by browser_check.py. Everything runs in process groups of its own, on ports the
// kernel chose, and is ended when the test ends, however it ends.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "live/live_protocol.h"
#include "test_production.h"
#include "test_support.h"
#include "web_test_support.h"

namespace {

const char* Timeline = R"(title "browser"
end 60
#       intro  middle
markers 0      10
track "clear" { start 0  end 60  layer 0
  effect GL CLEARCOLOR { param R constant 0  param G constant 0  param B constant 0.2  param A constant 1 }
  effect GL STATE { param NAME text CLEAR  param VALUE constant 7 } }
track "early" { start 0  end 5  layer 30
  effect SPRITE STATE { param NAME text NONE  param FLIPX constant 0  param FLIPY constant 0 } }
track "window" { start 10  end 14  layer 20
  effect GL VIEWPORT { param X constant 0  param Y constant 0  param DX constant 0  param DY constant 0 } }
track "resting" { start 16  end 30  layer 20  disabled
  effect GL STATE { param NAME text CLEAR  param VALUE constant 7 } }
)";

const std::string Checker = std::string(GLTOLV_SOURCE_DIR) + "/tests/web/browser_check.py";

// Where the page's picture is kept for docs/live-editing.md.
const std::string Screenshot = std::string(GLTOLV_BINARY_DIR) + "/tests/live-page.png";

}  // namespace

TEST(LivePageInABrowser, FollowsAndDrivesThePlayer) {
    const auto dir = makeTempDir("web-browser");
    ASSERT_EQ(buildTestProduction(dir, {}, Timeline, "", 70), "");
    const auto runtime = dir / "run";
    std::filesystem::create_directory(runtime);
    chmod(runtime.c_str(), 0700);
    const std::string xdg = "XDG_RUNTIME_DIR=" + runtime.string();
    const std::string noSocket = std::string(LiveSocketEnv) + "=";

    ProcessGroups programs;
    // The player makes its own private X server when there is no display.
    programs.start({GLTOLV_PLAYER, "--debug", "yes", "--sound", "none"}, dir,
                   {xdg, noSocket, "DISPLAY=", "GLTOLV_NO_DIALOGS=1",
                    "LD_LIBRARY_PATH=" + std::string(GLTOLV_BINARY_DIR) + "/live/"},
                   dir / "player.log");
    const std::string tool = std::string("env -u ") + LiveSocketEnv + " " + xdg + " " + GLTOLV_TOOL + " live ";
    std::string out;
    bool up = false;
    for (int i = 0; i < 120 && !up; ++i) {
        up = runCommand(tool + "--timeout 1 status", &out) == 0;
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    ASSERT_TRUE(up) << out << fileText(dir / "player.log");

    programs.start({GLTOLV_TOOL, "live", "web", "--watch", "timeline.tls"}, dir, {xdg, noSocket}, dir / "web.log");
    std::string url, token;
    int port = 0;
    ASSERT_TRUE(awaitWebAddress(dir / "web.log", 20, url, port, token)) << fileText(dir / "web.log");

    const pid_t check = programs.start({"/usr/bin/python3", Checker, "page", url, GLTOLV_TOOL,
                                        (dir / "timeline.tls").string(), Screenshot},
                                       dir, {xdg, noSocket}, dir / "check.log");
    const int status = programs.wait(check, 240);
    EXPECT_EQ(status, 0) << fileText(dir / "check.log") << "\n--- live web:\n"
                         << fileText(dir / "web.log") << "\n--- player:\n"
                         << fileText(dir / "player.log");
}

TEST(LivePageInABrowser, QuorilsLabelsStayInsideTheirBars) {
    const auto dir = makeTempDir("web-labels");
    std::string out;
    ASSERT_EQ(runCommand(std::string(GLTOLV_TOOL) + " sqp plot " + GLTOLV_SOURCE_DIR + "/production/timeline.tls " +
                             (dir / "q.svg").string() + " --bar 1.866667",
                         &out),
              0)
        << out;
    ProcessGroups programs;
    const pid_t check =
        programs.start({"/usr/bin/python3", Checker, "labels", (dir / "q.svg").string()}, dir, {}, dir / "check.log");
    EXPECT_EQ(programs.wait(check, 120), 0) << fileText(dir / "check.log");
}
