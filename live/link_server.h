// The editor's end of the live link inside the player: a Unix-domain socket only
// this user can reach, requests read without blocking whenever the player calls
// the link, and the play position and pushed script the player asks for. The
// player's side of the five exports lives in app/live_link.h; the wire format in
// live/live_protocol.h.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// One connected editor and the bytes of its unfinished message.
struct EditorConnection {
    int fd = -1;
    std::vector<uint8_t> input;
    std::chrono::steady_clock::time_point lastHeard{};  // when it last sent anything (or connected)
};

// The link's whole state (one per process, owned by kem_live.cpp).
struct LinkServer {
    int listenFd = -1;
    std::string path;          // the socket file while listening
    pid_t owner = 0;           // process that created the socket file (only it removes it)
    std::vector<EditorConnection> editors;

    int32_t position = 0;      // where the player plays: the last SETFRAME answer, 40 ms units
    bool jumpPending = false;  // answer the next SETFRAME with jumpTo once
    int32_t jumpTo = 0;
    bool held = false;         // answer every SETFRAME with heldAt
    int32_t heldAt = 0;

    bool scriptPending = false;
    std::vector<uint8_t> pending;  // last pushed script, not yet taken
    std::vector<uint8_t> current;  // script handed to the player; valid until the next take
    uint32_t pushes = 0;           // scripts received
    uint32_t reloads = 0;          // scripts taken by the player
    // With every place taken, an editor silent this long gives way to a new one.
    std::chrono::steady_clock::duration idleGivesWayAfter = std::chrono::seconds(2);
};

constexpr size_t MaxEditors = 8;  // connections served at once

// Creates the socket (file mode 0600, in a private directory) and listens. False
// with a message on standard error when it cannot; a stale socket file of an
// earlier run is replaced, a live one is left alone.
bool linkStart(LinkServer& link);

// Closes every connection and the socket, and removes the socket file.
void linkStop(LinkServer& link);

// Accepts editors of this user (others are refused with a message), reads what
// they sent without blocking, and answers every complete request. A bad message
// is dropped with a message on standard error.
void linkPoll(LinkServer& link);

// Handles every complete message in e.input (framing, then the request) and keeps
// the unfinished rest; `open` is false when the editor's stream has ended. False
// when the connection must go. linkPoll calls it after reading; the fuzz target
// calls it directly.
bool linkProcessInput(LinkServer& link, EditorConnection& e, bool open);

// RELOAD: true when a pushed script is waiting; it then becomes `current`.
bool linkTakeScript(LinkServer& link);

// SETFRAME: records the player's position q and answers the one it should take.
int32_t linkSetFrame(LinkServer& link, int32_t q);
