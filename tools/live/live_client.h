// The editor's side of the live link, shared by `gltolv-tool live` and its web page:
// one request to the player and its answer, and the script bytes a file pushes.
// What the player does with a request is the link's business (live/link_server.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "live/live_protocol.h"

struct LiveAnswer {
    bool ok = false;       // the player answered and did what was asked
    bool refused = false;  // the player answered that it dropped the request
    std::string text;      // the player's line, or what went wrong
};

// Connects to the player's socket, sends one request and waits up to
// `timeoutSeconds` for its answer.
LiveAnswer liveExchange(const std::string& socketPath, LiveRequest type, const std::vector<uint8_t>& payload,
                        double timeoutSeconds);

// The bytes to push for a file: a script (.sqp) as it is, timeline source compiled.
// False with `error` naming the file when it is unreadable, empty, not a whole
// script or too large for the link.
bool loadLiveScript(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
