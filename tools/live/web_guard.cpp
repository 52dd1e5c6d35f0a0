// The live page's door (web_guard.h).
#include "tools/live/web_guard.h"

#include <sys/random.h>

#include <cstdio>

// Reads 16 bytes with getrandom, looping because one call may return fewer than asked, and turns
// any failure into an empty string; since sameToken refuses an empty expected token, a page
// without a token lets no request in.
std::string newWebToken() {
    unsigned char bytes[16];
    size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0) return {};
        got += size_t(n);
    }
    std::string out;
    char hex[3];
    for (unsigned char b : bytes) {
        // Two lowercase hexadecimal digits per byte, so 16 bytes give 32 characters; hex has room
        // for the terminating zero that snprintf writes.
        std::snprintf(hex, sizeof hex, "%02x", b);
        out += hex;
    }
    return out;
}

bool sameToken(const std::string& expected, const std::string& given) {
    if (expected.empty() || given.size() != expected.size()) return false;
    unsigned char diff = 0;
    // Differences are ORed together over every byte instead of stopping at the first mismatch.
    for (size_t i = 0; i < expected.size(); ++i) diff |= static_cast<unsigned char>(expected[i] ^ given[i]);
    return diff == 0;
}

bool hostIsOurs(const WebGuard& guard, const std::string& host) {
    const std::string port = ":" + std::to_string(guard.port);
    return host == "127.0.0.1" + port || host == "localhost" + port;
}

WebVerdict checkWebRequest(const WebGuard& guard, const WebRequestFacts& r) {
    if (r.method != "GET" && r.method != "HEAD" && r.method != "POST")
        return {405, "the page answers GET and POST only, not " + r.method};
    if (!hostIsOurs(guard, r.host))
        return {403, "the Host header must name this page (127.0.0.1 or localhost with port " +
                         std::to_string(guard.port) + ")"};
    const std::string port = std::to_string(guard.port);
    // A request without an Origin or Sec-Fetch-Site header passes this step; "none" is the
    // Sec-Fetch-Site value for an address the user opened directly.
    if (!r.origin.empty() && r.origin != "http://127.0.0.1:" + port && r.origin != "http://localhost:" + port)
        return {403, "requests from another origin are refused"};
    if (!r.fetchSite.empty() && r.fetchSite != "same-origin" && r.fetchSite != "none")
        return {403, "requests from another site are refused"};
    const bool queryOk = r.hasQueryToken && sameToken(guard.token, r.queryToken);
    const bool headerOk = r.hasHeaderToken && sameToken(guard.token, r.headerToken);
    if (!r.hasQueryToken && !r.hasHeaderToken) return {403, "this page needs the token of the address it printed"};
    // A wrong token anywhere refuses the request, even beside a right one.
    if ((r.hasQueryToken && !queryOk) || (r.hasHeaderToken && !headerOk)) return {403, "wrong token"};
    return {};
}
