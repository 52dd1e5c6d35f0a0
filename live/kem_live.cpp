// The five exports the player looks for in kem_live.so, over the link's socket.
// The library is built with hidden symbols: the functions below are its interface.
#include <cstdint>

#include "live/link_server.h"

namespace {
// The process's one link; started by STARTSOCK, polled by RELOAD and SETFRAME.
LinkServer g_link;

// Removes the socket file when the library goes away with an orderly exit.
struct SocketFileGuard {
    ~SocketFileGuard() { linkStop(g_link); }
};
SocketFileGuard g_guard;
}  // namespace

// 1 when the socket listens for an editor, 0 when it cannot.
extern "C" [[gnu::visibility("default")]] int32_t STARTSOCK() { return linkStart(g_link) ? 1 : 0; }

// Takes the player's position (40 ms units) and answers the one it should play.
extern "C" [[gnu::visibility("default")]] int32_t SETFRAME(int32_t position) {
    return linkSetFrame(g_link, position);
}

// Nonzero when a pushed script waits; SCRIPTADDR and SCRIPTLEN then describe it
// until the next nonzero RELOAD.
extern "C" [[gnu::visibility("default")]] unsigned char RELOAD() { return linkTakeScript(g_link) ? 1 : 0; }
extern "C" [[gnu::visibility("default")]] const uint8_t* SCRIPTADDR() { return g_link.current.data(); }
extern "C" [[gnu::visibility("default")]] int32_t SCRIPTLEN() { return int32_t(g_link.current.size()); }

// Where the socket listens (empty when it does not), for tools and tests.
extern "C" [[gnu::visibility("default")]] const char* KEMLIVE_SOCKET() { return g_link.path.c_str(); }
