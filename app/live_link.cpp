// Live editing link through the five exports of the editor's library.
#include "app/live_link.h"

#include <algorithm>
#include <limits>

#include "app/shell.h"
#include "platform/library.h"

namespace {
using StartSockFn = int32_t (*)();
using SetFrameFn = int32_t (*)(int32_t);
using ReloadFn = unsigned char (*)();
using ScriptAddrFn = const uint8_t* (*)();
using ScriptLenFn = int32_t (*)();

// One flag and the five resolved exports; every query below checks `active` first, so no export is
// called unless liveLinkStart succeeded.
struct LiveLink {
    bool active = false;
    StartSockFn startSock = nullptr;
    SetFrameFn setFrame = nullptr;
    ReloadFn reload = nullptr;
    ScriptAddrFn scriptAddr = nullptr;
    ScriptLenFn scriptLen = nullptr;
};
LiveLink g_link;
}  // namespace

bool liveLinkStart(const char* libraryName) {
    // Resetting first means a failed or repeated start leaves the link inactive, with no pointers
    // left over from an earlier load.
    g_link = LiveLink{};
    void* lib = libraryLoad(libraryName);
    if (!lib) return false;
    g_link.startSock = reinterpret_cast<StartSockFn>(librarySymbol(lib, "STARTSOCK"));
    g_link.setFrame = reinterpret_cast<SetFrameFn>(librarySymbol(lib, "SETFRAME"));
    g_link.reload = reinterpret_cast<ReloadFn>(librarySymbol(lib, "RELOAD"));
    g_link.scriptAddr = reinterpret_cast<ScriptAddrFn>(librarySymbol(lib, "SCRIPTADDR"));
    g_link.scriptLen = reinterpret_cast<ScriptLenFn>(librarySymbol(lib, "SCRIPTLEN"));
    if (!g_link.startSock || !g_link.setFrame || !g_link.reload || !g_link.scriptAddr || !g_link.scriptLen)
        return false;
    // Only an answer of exactly 1 activates the link; otherwise every query gives its neutral
    // answer: no reload, a null address, length -1, q unchanged.
    g_link.active = g_link.startSock() == 1;
    return g_link.active;
}

bool liveLinkActive() { return g_link.active; }
bool liveLinkReloadReady() { return g_link.active && g_link.reload() != 0; }
const uint8_t* liveLinkScriptAddress() { return g_link.active ? g_link.scriptAddr() : nullptr; }
int32_t liveLinkScriptLength() { return g_link.active ? g_link.scriptLen() : -1; }
int32_t liveLinkSetFrame(int32_t q) {
    if (!g_link.active) return q;
    // The answer becomes a music position of answer x 40 ms: keep it a position
    // that exists and fits in milliseconds.
    constexpr int32_t Largest = std::numeric_limits<int32_t>::max() / LiveLinkUnitMs;
    return std::clamp(g_link.setFrame(q), int32_t(0), Largest);
}
void liveLinkReset() { g_link = LiveLink{}; }
