// One request over the live link and the scripts a file pushes (live_client.h).
#include "tools/live/live_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/disk_file.h"
#include "timeline/script_raw.h"
#include "timeline/script_source.h"
#include "tools/common/file_io.h"

namespace {

// Compares the last four characters without regard to case: "a.SQP" counts as a script. A path
// shorter than four characters never does.
bool hasScriptExtension(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".sqp";
}

// Owns the connection to the player.
struct Connection {
    int fd = -1;
    // The destructor closes the socket on every return path of liveExchange.
    ~Connection() {
        if (fd >= 0) close(fd);
    }
};

bool connectPlayer(const std::string& path, Connection& c, std::string& error) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path must hold the path plus its terminating NUL, hence >=. The memcpy below copies size
    // + 1 bytes to include that NUL.
    if (path.size() >= sizeof addr.sun_path) {
        error = "the socket path " + path + " is too long";
        return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    c.fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (c.fd < 0 || connect(c.fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        // A permission error from connect means the socket file exists but refuses this user.
        // Every other failure, including a failed socket call, is reported as no player listening.
        if (errno == EACCES || errno == EPERM) {
            error = "a player listens on " + path + " but belongs to another user; only its user may drive it";
            return false;
        }
        error = "no player listens on " + path + " (" + std::strerror(errno) +
                "); start gltolv with kem_live.so on the library path and enter the development mode "
                "(answer Yes, or --debug yes)";
        return false;
    }
    return true;
}

bool sendAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes a closed peer return an error rather than raise SIGPIPE and end the
        // tool. An interrupted send is retried, and a send of zero bytes or an error gives false.
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return true;
}

// Reads exactly n bytes before the deadline; false on timeout or end of stream.
bool receiveAll(int fd, uint8_t* out, size_t n, std::chrono::steady_clock::time_point deadline, bool& timedOut) {
    size_t got = 0;
    while (got < n) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        // Polls in slices of at most one second and recomputes the time left on each pass, so the
        // single deadline bounds the whole read. A poll that times out or fails loops back to the
        // deadline test.
        int r = poll(&p, 1, int(std::min<long long>(left.count(), 1000)));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) continue;
        ssize_t k = recv(fd, out + got, n - got, 0);
        if (k < 0 && errno == EINTR) continue;
        // recv returning 0 is the end of the stream, so the result is false with timedOut still
        // false.
        if (k <= 0) return false;
        got += size_t(k);
    }
    return true;
}

}  // namespace

LiveAnswer liveExchange(const std::string& socketPath, LiveRequest type, const std::vector<uint8_t>& payload,
                        double timeoutSeconds) {
    LiveAnswer a;
    Connection c;
    if (!connectPlayer(socketPath, c, a.text)) return a;
    if (!sendAll(c.fd, liveMessage(uint32_t(type), payload.data(), payload.size()))) {
        a.text = "the player closed the connection (is it another user's?)";
        return a;
    }
    // The deadline is set after sending and shared by the header and body reads, so the whole
    // answer must arrive in time: 2.5 s gives 2500 ms.
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(timeoutSeconds * 1000.0));
    uint8_t header[LiveHeaderBytes];
    bool timedOut = false;
    if (!receiveAll(c.fd, header, sizeof header, deadline, timedOut)) {
        if (timedOut) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%g", timeoutSeconds);
            a.text = std::string("no answer from the player within ") + buf +
                     " s: it reads the link once per frame in development mode only (still loading, or answered "
                     "No?)";
        } else {
            a.text = "the player closed the connection without an answer (another user's player refuses us)";
        }
        return a;
    }
    // The header holds the magic in bytes 0 to 3, the reply kind at offset 4 and the body length
    // at offset 8.
    uint32_t kind = liveGetU32(header + 4), length = liveGetU32(header + 8);
    // Caps the string allocated from the length read off the link at 64 KiB.
    constexpr uint32_t MaxAnswer = 64 * 1024;
    if (std::memcmp(header, LiveMagic, 4) != 0 || length > MaxAnswer ||
        (kind != uint32_t(LiveReply::Ok) && kind != uint32_t(LiveReply::Refused))) {
        a.text = "the player's answer is not a link message";
        return a;
    }
    std::string text(length, '\0');
    // A zero length gives empty text without a further read.
    if (length && !receiveAll(c.fd, reinterpret_cast<uint8_t*>(text.data()), length, deadline, timedOut)) {
        a.text = "the player's answer was cut short";
        return a;
    }
    a.refused = kind == uint32_t(LiveReply::Refused);
    a.ok = !a.refused;
    a.text = a.refused ? "the player refused: " + text : text;
    return a;
}

bool loadLiveScript(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    std::vector<uint8_t> file;
    if (!readDiskFile(path, file, error)) {
        error = "cannot read " + path + ": " + error;
        return false;
    }
    // A .sqp file is pushed as it is. Any other file is treated as timeline source and compiled
    // first.
    if (hasScriptExtension(path)) {
        bytes = std::move(file);
    } else {
        // An empty source would compile to a script of nothing and replace the player's.
        if (sourceIsEmpty(file)) {
            error = path + ": the source is empty (nothing but blanks and comments); not pushed";
            return false;
        }
        if (!compileTimelineSource(std::string(file.begin(), file.end()), path, bytes, error)) return false;
    }
    // The player refuses anything but one whole script; better to say why here.
    const std::string problem = wholeScriptProblem(bytes.data(), bytes.size());
    if (!problem.empty()) {
        error = path + ": " + problem + "; not pushed";
        return false;
    }
    if (bytes.size() > LiveMaxPayload) {
        error = path + ": a script must hold 1 to " + std::to_string(LiveMaxPayload) + " bytes, not " +
                std::to_string(bytes.size());
        return false;
    }
    return true;
}
