// Stand-ins for the editor's library in the link tests. The build makes one
// library per variant: which exports exist and what they answer are fixed by
// KEM_TEST_STARTSOCK, KEM_TEST_SETFRAME (-1 echoes the argument),
// KEM_TEST_WITH_SCRIPTLEN and KEM_TEST_HOSTILE (claims a script it does not have).
#include <cstdint>

namespace {
constexpr int32_t StartSockAnswer = KEM_TEST_STARTSOCK;
constexpr int32_t SetFrameAnswer = KEM_TEST_SETFRAME;
constexpr bool Hostile = KEM_TEST_HOSTILE != 0;
int32_t g_startSockCalls = 0;
int32_t g_setFrameCalls = 0;
}  // namespace

extern "C" [[gnu::visibility("default")]] int32_t STARTSOCK() {
    ++g_startSockCalls;
    return StartSockAnswer;
}

extern "C" [[gnu::visibility("default")]] int32_t SETFRAME(int32_t q) {
    ++g_setFrameCalls;
    return SetFrameAnswer == -1 ? q : SetFrameAnswer;
}

extern "C" [[gnu::visibility("default")]] unsigned char RELOAD() { return Hostile ? 1 : 0; }

extern "C" [[gnu::visibility("default")]] const uint8_t* SCRIPTADDR() { return nullptr; }

#if KEM_TEST_WITH_SCRIPTLEN
extern "C" [[gnu::visibility("default")]] int32_t SCRIPTLEN() { return Hostile ? 100000 : 0; }
#endif

// Call counts, read by the tests through the same handle the player loaded.
extern "C" [[gnu::visibility("default")]] int32_t kemTestStartSockCalls() { return g_startSockCalls; }
extern "C" [[gnu::visibility("default")]] int32_t kemTestSetFrameCalls() { return g_setFrameCalls; }
