// Who may use the live page: the rules every request to `gltolv-tool live web`
// passes before anything else looks at it. Only the page's own user, who was
// shown the address with its random token, gets in; another site open in the same
// browser does not, neither directly nor through a name that resolves to the
// loopback. Serving the requests is live_web.cpp's job.
#pragma once
#include <string>

struct WebGuard {
    int port = 0;       // the page's port on 127.0.0.1
    std::string token;  // the secret in the address the page printed
};

// What the rules look at in one request.
struct WebRequestFacts {
    std::string method;        // "GET", "POST", ...
    std::string host;          // the Host header ("" when missing)
    std::string origin;        // the Origin header ("" when missing)
    std::string fetchSite;     // the Sec-Fetch-Site header ("" when missing)
    std::string queryToken;    // ?token=
    std::string headerToken;   // X-Token
    bool hasQueryToken = false;
    bool hasHeaderToken = false;
};

struct WebVerdict {
    int status = 0;      // 0: let it through; otherwise the HTTP status to answer with
    std::string reason;  // one line for the answer's body
};

// 32 hexadecimal digits from the kernel's random source; empty when it gives none.
std::string newWebToken();

// Compares in time that does not depend on where the texts differ.
bool sameToken(const std::string& expected, const std::string& given);

// The Host header names the page: 127.0.0.1 or localhost with the page's port.
bool hostIsOurs(const WebGuard& guard, const std::string& host);

// Checks in order: method (GET, HEAD, POST), Host, origin (Origin and
// Sec-Fetch-Site, when sent, say the page itself), token (query or X-Token).
WebVerdict checkWebRequest(const WebGuard& guard, const WebRequestFacts& request);
