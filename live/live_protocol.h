// The wire format between an editor (gltolv-tool live) and the kem_live link in a
// running player, and where the link's socket lives. Header-only because the
// link library, the tool and the tests each build it into different binaries;
// what a request does is the link's business (live/link_server.h).
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// Every message: a 12-byte header, then `length` bytes of payload.
//   bytes 0..3   "KEML"
//   bytes 4..7   type, uint32 little-endian
//   bytes 8..11  length of the payload, uint32 little-endian
constexpr uint8_t LiveMagic[4] = {'K', 'E', 'M', 'L'};
constexpr size_t LiveHeaderBytes = 12;
constexpr uint32_t LiveMaxPayload = 16u << 20;  // the largest script a push may carry

enum class LiveRequest : uint32_t {
    Status = 1,  // no payload; answered with "key=value" pairs
    Goto = 2,    // payload: int32 little-endian, position in ms (>= 0)
    Hold = 3,    // no payload: keep the player at its position
    Run = 4,     // no payload: let the player run again
    Push = 5,    // payload: a timeline script (binary layout), 1..LiveMaxPayload bytes
};

enum class LiveReply : uint32_t {
    Ok = 0x81,       // payload: a line of text for the user
    Refused = 0x82,  // payload: why the request was dropped
};

inline void livePutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

inline uint32_t liveGetU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline std::vector<uint8_t> liveMessage(uint32_t type, const uint8_t* payload, size_t length) {
    std::vector<uint8_t> out(LiveMagic, LiveMagic + 4);
    livePutU32(out, type);
    livePutU32(out, uint32_t(length));
    if (length) out.insert(out.end(), payload, payload + length);
    return out;
}

constexpr const char* LiveSocketEnv = "KEM_LIVE_SOCKET";  // overrides the socket's path
constexpr const char* LiveSocketName = "gltolv-live.sock";

// A directory of this user that no one else may enter (and not a symbolic link).
inline bool livePrivateDirectory(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// The directory used when the runtime directory is missing or not private.
inline std::string liveFallbackDirectory() { return "/tmp/gltolv-live-" + std::to_string(geteuid()); }

// The socket's path: $KEM_LIVE_SOCKET when set; else in $XDG_RUNTIME_DIR when that
// is a private directory of this user; else in the fallback directory.
inline std::string liveSocketPath() {
    const char* forced = std::getenv(LiveSocketEnv);
    if (forced && *forced) return forced;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/' && livePrivateDirectory(runtime)) return std::string(runtime) + "/" + LiveSocketName;
    return liveFallbackDirectory() + "/" + LiveSocketName;
}
