// The live page's door, tried with plain HTTP requests against a running
// `gltolv-tool live web` whose player is a stand-in that records every request
// reaching it: refused requests get their status and never get that far.
#include <gtest/gtest.h>

#include <fstream>

#include "live/live_protocol.h"
#include "test_support.h"
#include "tools/live/web_guard.h"
#include "web_test_support.h"

namespace {

const char* Timeline = R"(title "door"
end 20
track "a" { start 0  end 20  layer 0  effect GL STATE { param NAME text CLEAR  param VALUE constant 7 } }
)";

}  // namespace

// The player is listening before the web tool starts, so every case below can be checked against
// what it recorded; the web tool is stopped by pid at the end so its log is complete before it is
// read.
TEST(LiveWebDoor, RefusesBadRequestsBeforeThePlayerAndForwardsGoodOnes) {
    const auto dir = makeTempDir("web-door");
    std::ofstream(dir / "show.tls") << Timeline;
    StandInPlayer player((dir / "player.sock").string());
    ASSERT_TRUE(player.listening());
    ProcessGroups programs;
    const pid_t web = programs.start({GLTOLV_TOOL, "live", "web", "show.tls", "--socket", (dir / "player.sock").string()},
                                     dir, {}, dir / "web.log");
    std::string url, token;
    int port = 0;
    ASSERT_TRUE(awaitWebAddress(dir / "web.log", 20, url, port, token)) << fileText(dir / "web.log");
    // The token is 32 characters long, so the "token cut short" case's substr(0, 31) is exactly
    // one character short.
    ASSERT_EQ(token.size(), 32u) << url;
    const std::string p = std::to_string(port);
    const std::string host = "Host: 127.0.0.1:" + p + "\r\n";
    const std::string end = "Connection: close\r\n\r\n";
    // Content-Length always matches the body, and Connection: close makes the server end the
    // connection after answering, which is one way rawHttp's read loop ends.
    auto post = [&](const std::string& path, const std::string& headers, const std::string& body) {
        return "POST " + path + " HTTP/1.1\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
               "\r\n" + end + body;
    };
    // The token sent as a header; the accepted requests below show it also works as a query
    // parameter on a POST.
    const std::string tok = "X-Token: " + token + "\r\n";

    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    // Each request must get its status: 403 for token, Host and origin checks, 405 for wrong
    // methods, 400 for a bad goto body or a line that is not HTTP, 413 for a 100000-byte body and
    // 404 for an unknown path; 2147483648 is 2^31.
    const Case refused[] = {
        {"no token", "GET / HTTP/1.1\r\n" + host + end, 403},
        {"wrong token", "GET /?token=0123456789abcdef0123456789abcdef HTTP/1.1\r\n" + host + end, 403},
        {"token cut short", "GET /?token=" + token.substr(0, 31) + " HTTP/1.1\r\n" + host + end, 403},
        {"right and wrong token", "GET /status?token=" + token + "&token=x HTTP/1.1\r\n" + host + end, 403},
        {"right query, wrong header", post("/hold?token=" + token, host + "X-Token: nope\r\n", ""), 403},
        {"foreign Host", "GET /?token=" + token + " HTTP/1.1\r\nHost: evil.example:" + p + "\r\n" + end, 403},
        {"a rebinding name", "GET /?token=" + token + " HTTP/1.1\r\nHost: 127.0.0.1.nip.example:" + p + "\r\n" + end, 403},
        {"Host without port", "GET /?token=" + token + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + end, 403},
        {"Host of another port", "GET /?token=" + token + " HTTP/1.1\r\nHost: localhost:1\r\n" + end, 403},
        {"no Host", "GET /?token=" + token + " HTTP/1.0\r\n\r\n", 403},
        {"two Host headers", "GET /?token=" + token + " HTTP/1.1\r\n" + host + "Host: evil.example\r\n" + end, 403},
        {"cross-origin POST", post("/goto", host + tok + "Origin: http://evil.example\r\n", "1000"), 403},
        {"POST from a page of another port", post("/run", host + tok + "Origin: http://127.0.0.1:1\r\n", ""), 403},
        {"POST from another site", post("/hold", host + tok + "Sec-Fetch-Site: cross-site\r\n", ""), 403},
        {"null origin", post("/hold", host + tok + "Origin: null\r\n", ""), 403},
        {"POST without token", post("/goto", host, "1000"), 403},
        {"GET of a change", "GET /hold?token=" + token + " HTTP/1.1\r\n" + host + end, 405},
        {"PUT", "PUT /goto?token=" + token + " HTTP/1.1\r\n" + host + "Content-Length: 4\r\n" + end + "1000", 405},
        {"DELETE", "DELETE /run HTTP/1.1\r\n" + host + tok + end, 405},
        {"OPTIONS preflight", "OPTIONS /goto HTTP/1.1\r\n" + host + "Origin: http://evil.example\r\n" + end, 405},
        {"goto not a number", post("/goto", host + tok, "12.5s"), 400},
        {"goto negative", post("/goto", host + tok, "-40"), 400},
        {"goto past the link's range", post("/goto", host + tok, "2147483648"), 400},
        {"goto empty", post("/goto", host + tok, ""), 400},
        {"body too large", post("/goto", host + tok, std::string(100000, '1')), 413},
        {"unknown path", "GET /etc/passwd?token=" + token + " HTTP/1.1\r\n" + host + end, 404},
        {"not HTTP", "HELLO\r\n\r\n", 400},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        std::string answer;
        EXPECT_EQ(rawHttp(port, c.request, &answer), c.status) << answer;
        EXPECT_EQ(answer.find("position_ms"), std::string::npos) << answer;
    }
    EXPECT_TRUE(player.changes().empty()) << "a refused request reached the player";

    // The page's own requests get through: from localhost too, and with its origin.
    std::string answer;
    // Host localhost with the server's own port is accepted, unlike localhost:1 among the refused
    // cases.
    EXPECT_EQ(rawHttp(port, "GET /?token=" + token + " HTTP/1.1\r\nHost: localhost:" + p + "\r\n" + end, &answer), 200);
    EXPECT_NE(answer.find("<title>glTOLV live timeline"), std::string::npos);
    EXPECT_EQ(rawHttp(port, "GET /status?token=" + token + " HTTP/1.1\r\n" + host + end, &answer), 200);
    EXPECT_NE(answer.find("\"positionMs\": 4200"), std::string::npos) << answer;
    EXPECT_EQ(rawHttp(port, "GET /timeline.svg?token=" + token + " HTTP/1.1\r\n" + host + end, &answer), 200);
    EXPECT_NE(answer.find("class=\"track\""), std::string::npos);
    // A same-origin Origin plus Sec-Fetch-Site together with the header token passes; 12500
    // becomes the Goto payload.
    EXPECT_EQ(rawHttp(port, post("/goto", host + tok + "Origin: http://127.0.0.1:" + p + "\r\nSec-Fetch-Site: same-origin\r\n",
                                 "12500")),
              200);
    // The query token alone is enough for a POST with no Origin header.
    EXPECT_EQ(rawHttp(port, post("/hold?token=" + token, host, "")), 200);
    const auto changes = player.changes();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].type, uint32_t(LiveRequest::Goto));
    ASSERT_EQ(changes[0].payload.size(), 4u);
    // The Goto payload is four bytes, read back with liveGetU32 as 12500.
    EXPECT_EQ(liveGetU32(changes[0].payload.data()), 12500u);
    EXPECT_EQ(changes[1].type, uint32_t(LiveRequest::Hold));

    // Refusals are said on the server's side too.
    programs.stop(web);
    EXPECT_NE(fileText(dir / "web.log").find("live web: refused POST /goto: requests from another origin"),
              std::string::npos);
}

// Tokens are 32 lowercase hex characters and two calls differ; sameToken rejects a prefix, a
// longer string and two empty strings.
TEST(LiveWebDoor, TokensAreRandomAndComparedWhole) {
    const std::string a = newWebToken(), b = newWebToken();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos) << a;
    EXPECT_NE(a, b);
    EXPECT_TRUE(sameToken(a, a));
    EXPECT_FALSE(sameToken(a, a.substr(0, 31)));
    EXPECT_FALSE(sameToken(a, a + "0"));
    EXPECT_FALSE(sameToken("", ""));
}
