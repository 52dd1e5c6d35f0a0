// Helpers of the live-link tests: where the built link libraries are, a raw
// editor connection speaking the wire format, and a compiled test script.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Folder holding kem_live.so and the stand-in libraries, ending in "/".
std::string liveLibraryDir();

// The socket path the loaded kem_live.so listens on (empty when it does not).
std::string liveSocketOfLibrary();

// Connects to the socket; -1 with errno set when it cannot.
int connectEditor(const std::string& path);

// One message of the wire format.
std::vector<uint8_t> wireMessage(uint32_t type, const std::vector<uint8_t>& payload);
std::vector<uint8_t> wireMessage(uint32_t type, const std::string& payload);
bool sendBytes(int fd, const std::vector<uint8_t>& bytes);

struct WireReply {
    bool received = false;  // a whole answer arrived
    bool closed = false;    // the player closed the connection first
    uint32_t type = 0;
    std::string text;
};

// Waits up to 5 s for one answer, calling `poll` (the player's frame) meanwhile.
WireReply awaitReply(int fd, const std::function<void()>& poll);

// Puts the player of this process in debug mode on the frame clock (at 1 s of a
// ten-minute script titled "KEEP") with our link library, whose socket goes into
// `runtimeDir` (made private here). False when the library does not start.
bool startLinkedDebugPlayer(const std::string& runtimeDir);
void stopLinkedDebugPlayer();

// The script bytes of timeline source with the given title and end (seconds).
std::vector<uint8_t> testScript(const std::string& title, double endSeconds = 20);
std::string testScriptSource(const std::string& title, double endSeconds = 20);
