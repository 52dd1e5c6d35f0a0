// gltolv-tool live: drives a player in development mode through its kem_live
// socket: status, goto, hold, run, push a script, watch a source file.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "live/live_protocol.h"
#include "timeline/script_raw.h"
#include "timeline/script_source.h"
#include "tools/commands.h"
#include "tools/common/file_io.h"

namespace {

constexpr const char* Usage =
    "live status                       where a player in development mode is, held or not\n"
    "live goto TIME                    move it: TIME in seconds (12.5) or frames (750f)\n"
    "live hold | live run              keep it at its position / let it run again\n"
    "live push FILE                    a script (.sqp) or timeline source, compiled here\n"
    "live watch FILE [--pushes N] [--wait]\n"
    "                                  push FILE now and after every save (--wait: until it appears)\n"
    "live ... [--socket PATH] [--timeout SECONDS]";

struct LiveOptions {
    std::string socketPath;
    double timeoutSeconds = 10.0;  // for the player's answer; it reads the link once per frame
    int maxPushes = 0;             // watch: stop after this many pushes (0: never)
    bool waitForFile = false;      // watch: a missing file is awaited, not an error
    std::vector<std::string> words;
};

int usageError(const std::string& msg) {
    std::fprintf(stderr, "live: %s\nusage (see docs/live-editing.md):\n", msg.c_str());
    std::string u = Usage;
    for (size_t start = 0; start < u.size();) {
        size_t end = std::min(u.find('\n', start), u.size());
        std::fprintf(stderr, "  gltolv-tool %s\n", u.substr(start, end - start).c_str());
        start = end + 1;
    }
    return 2;
}

bool parseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(s.c_str(), &end);
    return *end == 0 && errno == 0 && std::isfinite(out);
}

// "12.5" seconds or "750f" timeline frames, to milliseconds.
// A play position in ms from seconds ("12.5") or a frame ("750f"); on failure `why`
// says what is wrong with the text.
bool parseTime(const std::string& s, int32_t& ms, std::string& why) {
    constexpr double MaxMs = 2147483647.0;  // the link carries a 32-bit position
    double v = 0;
    const bool frames = !s.empty() && (s.back() == 'f' || s.back() == 'F');
    if (!parseNumber(frames ? s.substr(0, s.size() - 1) : s, v)) {
        why = "'" + s + "' is not a time: give seconds (12.5) or a frame (750f)";
        return false;
    }
    if (v < 0) {
        why = "'" + s + "' is negative: a time starts at 0";
        return false;
    }
    if (frames && v != std::floor(v)) {
        why = "'" + s + "' is not a whole frame";
        return false;
    }
    const double msValue = frames ? v * 1000.0 / FrameRate : v * 1000.0;
    if (msValue > MaxMs) {
        why = "'" + s + "' is too far: the link reaches 2147483.647 s (the player stops at its last frame)";
        return false;
    }
    ms = frames ? frameToMs(int32_t(v)) : int32_t(std::llround(msValue));
    return true;
}

bool hasScriptExtension(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".sqp";
}

// The bytes to push: a binary script as it is (when complete), source compiled.
bool loadScript(const std::string& path, std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> file;
    if (!readInputFile("live", path, file)) {
        return false;
    }
    if (hasScriptExtension(path)) {
        bytes = std::move(file);
    } else {
        // An empty source would compile to a script of nothing and replace the player's.
        if (sourceIsEmpty(file)) {
            std::fprintf(stderr, "live: %s: the source is empty (nothing but blanks and comments); not pushed\n",
                         path.c_str());
            return false;
        }
        std::string error;
        if (!compileTimelineSource(std::string(file.begin(), file.end()), path, bytes, error)) {
            std::fprintf(stderr, "live: %s\n", error.c_str());
            return false;
        }
    }
    // The player refuses anything but one whole script; better to say why here.
    const std::string problem = wholeScriptProblem(bytes.data(), bytes.size());
    if (!problem.empty()) {
        std::fprintf(stderr, "live: %s: %s; not pushed\n", path.c_str(), problem.c_str());
        return false;
    }
    if (bytes.size() > LiveMaxPayload) {
        std::fprintf(stderr, "live: %s: a script must hold 1 to %u bytes, not %zu\n", path.c_str(), LiveMaxPayload,
                     bytes.size());
        return false;
    }
    return true;
}

// Owns the connection to the player.
struct Connection {
    int fd = -1;
    ~Connection() {
        if (fd >= 0) close(fd);
    }
};

bool connectPlayer(const std::string& path, Connection& c) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        std::fprintf(stderr, "live: the socket path %s is too long\n", path.c_str());
        return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    c.fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (c.fd < 0 || connect(c.fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno == EACCES || errno == EPERM) {
            std::fprintf(stderr,
                         "live: a player listens on %s but belongs to another user; only its user may drive it\n",
                         path.c_str());
            return false;
        }
        std::fprintf(stderr,
                     "live: no player listens on %s (%s); start gltolv with kem_live.so on the library path "
                     "and enter the development mode (answer Yes, or --debug yes)\n",
                     path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

bool sendAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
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
        int r = poll(&p, 1, int(std::min<long long>(left.count(), 1000)));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) continue;
        ssize_t k = recv(fd, out + got, n - got, 0);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        got += size_t(k);
    }
    return true;
}

// Sends one request and prints the player's answer. Returns the exit status.
int request(const LiveOptions& o, LiveRequest type, const std::vector<uint8_t>& payload) {
    Connection c;
    if (!connectPlayer(o.socketPath, c)) return 1;
    if (!sendAll(c.fd, liveMessage(uint32_t(type), payload.data(), payload.size()))) {
        std::fprintf(stderr, "live: the player closed the connection (is it another user's?)\n");
        return 1;
    }
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(int64_t(o.timeoutSeconds * 1000.0));
    uint8_t header[LiveHeaderBytes];
    bool timedOut = false;
    if (!receiveAll(c.fd, header, sizeof header, deadline, timedOut)) {
        if (timedOut)
            std::fprintf(stderr,
                         "live: no answer from the player within %g s: it reads the link once per frame in "
                         "development mode only (still loading, or answered No?)\n",
                         o.timeoutSeconds);
        else
            std::fprintf(stderr, "live: the player closed the connection without an answer (another user's "
                                 "player refuses us)\n");
        return 1;
    }
    uint32_t kind = liveGetU32(header + 4), length = liveGetU32(header + 8);
    constexpr uint32_t MaxAnswer = 64 * 1024;
    if (std::memcmp(header, LiveMagic, 4) != 0 || length > MaxAnswer ||
        (kind != uint32_t(LiveReply::Ok) && kind != uint32_t(LiveReply::Refused))) {
        std::fprintf(stderr, "live: the player's answer is not a link message\n");
        return 1;
    }
    std::string text(length, '\0');
    if (length && !receiveAll(c.fd, reinterpret_cast<uint8_t*>(text.data()), length, deadline, timedOut)) {
        std::fprintf(stderr, "live: the player's answer was cut short\n");
        return 1;
    }
    if (kind == uint32_t(LiveReply::Refused)) {
        std::fprintf(stderr, "live: the player refused: %s\n", text.c_str());
        return 1;
    }
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    return 0;
}

int pushFile(const LiveOptions& o, const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!loadScript(path, bytes)) return 1;
    return request(o, LiveRequest::Push, bytes);
}

// What tells a saved file from the one seen before.
struct FileStamp {
    bool exists = false;
    int64_t seconds = 0, nanoseconds = 0, size = 0, inode = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return {};
    return {true, int64_t(st.st_mtim.tv_sec), int64_t(st.st_mtim.tv_nsec), int64_t(st.st_size), int64_t(st.st_ino)};
}

// Pushes the file now and after every save; editors write in several steps, so a
// change counts once the file has stayed the same for a moment.
int watchFile(const LiveOptions& o, const std::string& path) {
    constexpr auto PollInterval = std::chrono::milliseconds(100);
    constexpr int SettleChecks = 2;
    int pushes = 0;
    FileStamp pushed;
    FileStamp seen = stampOf(path);
    int stableChecks = SettleChecks;
    std::printf("watching %s (Ctrl-C ends)\n", path.c_str());
    std::fflush(stdout);
    for (;;) {
        if (seen.exists && !(seen == pushed) && stableChecks >= SettleChecks) {
            pushed = seen;
            if (pushFile(o, path) == 0) {
                ++pushes;
                if (o.maxPushes > 0 && pushes >= o.maxPushes) return 0;
            }
        }
        std::this_thread::sleep_for(PollInterval);
        FileStamp now = stampOf(path);
        stableChecks = now == seen ? stableChecks + 1 : 0;
        seen = now;
    }
}

int runLive(const std::vector<std::string>& args) {
    LiveOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return !out.empty();
        };
        std::string v;
        if (a == "--socket") {
            if (!value(o.socketPath)) return usageError("--socket needs a path");
        } else if (a == "--timeout") {
            if (!value(v) || !parseNumber(v, o.timeoutSeconds) || o.timeoutSeconds <= 0 ||
                o.timeoutSeconds > 3600)
                return usageError("--timeout wants seconds between 0 and 3600");
        } else if (a == "--pushes") {
            double n = 0;
            if (!value(v) || !parseNumber(v, n) || n < 1 || n != std::floor(n) || n > 1e6)
                return usageError("--pushes wants a count of at least 1");
            o.maxPushes = int(n);
        } else if (a == "--wait") {
            o.waitForFile = true;
        } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            return usageError("unknown option " + a);
        } else {
            o.words.push_back(a);
        }
    }
    if (o.socketPath.empty()) o.socketPath = liveSocketPath();
    if (o.words.empty()) return usageError("which request?");
    const std::string& verb = o.words[0];
    size_t operands = o.words.size() - 1;
    if (verb == "status" || verb == "hold" || verb == "run") {
        if (operands != 0) return usageError(verb + " takes no operand");
        if (o.maxPushes) return usageError("--pushes belongs to watch");
        LiveRequest type = verb == "status" ? LiveRequest::Status : verb == "hold" ? LiveRequest::Hold : LiveRequest::Run;
        return request(o, type, {});
    }
    if (verb == "goto") {
        int32_t ms = 0;
        std::string why;
        if (operands != 1) return usageError("goto takes one time: seconds (12.5) or a frame (750f)");
        if (!parseTime(o.words[1], ms, why)) return usageError("goto: " + why);
        std::vector<uint8_t> payload;
        livePutU32(payload, uint32_t(ms));
        return request(o, LiveRequest::Goto, payload);
    }
    if (verb == "push") {
        if (operands != 1) return usageError("push takes FILE");
        return pushFile(o, o.words[1]);
    }
    if (verb == "watch") {
        if (operands != 1) return usageError("watch takes FILE");
        struct stat st {};
        const bool exists = stat(o.words[1].c_str(), &st) == 0;
        if (exists && S_ISDIR(st.st_mode)) {
            std::fprintf(stderr, "live: %s is a folder, not a file\n", o.words[1].c_str());
            return 1;
        }
        if (!exists && !o.waitForFile) {
            std::fprintf(stderr, "live: %s does not exist (--wait waits for it to appear)\n", o.words[1].c_str());
            return 1;
        }
        return watchFile(o, o.words[1]);
    }
    return usageError("unknown request '" + verb + "'");
}

}  // namespace

const ToolCommand LiveCommand = {"live", Usage, &runLive};
