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
#include "tools/commands.h"
#include "tools/live/live_client.h"
#include "tools/live/live_web.h"

namespace {

// Each line of this text is one form of the command; usageError prints every line with
// "gltolv-tool" in front, and LiveCommand carries the same text.
constexpr const char* Usage =
    "live status                       where a player in development mode is, held or not\n"
    "live goto TIME                    move it: TIME in seconds (12.5) or frames (750f)\n"
    "live hold | live run              keep it at its position / let it run again\n"
    "live push FILE                    a script (.sqp) or timeline source, compiled here\n"
    "live watch FILE [--pushes N] [--wait]\n"
    "                                  push FILE now and after every save (--wait: until it appears)\n"
    "live ... [--socket PATH] [--timeout SECONDS]\n"
    "live web (SCRIPT | --watch SOURCE) [--port P] [--music MP3] [--bar SECONDS]\n"
    "                                  the timeline in the browser, following the player (127.0.0.1 only)";

// Filled by runLive from the arguments; words keeps everything that is not an option, the request
// verb first and its operands after it.
struct LiveOptions {
    std::string socketPath;
    double timeoutSeconds = 10.0;  // for the player's answer; it reads the link once per frame
    int maxPushes = 0;             // watch: stop after this many pushes (0: never)
    bool waitForFile = false;      // watch: a missing file is awaited, not an error
    std::vector<std::string> words;
};

// Splits Usage at each newline and prints every piece as its own indented line; after the last
// line find returns npos, min turns that into the end, and start = end + 1 then ends the loop.
// Returns 2, the status for a misused command.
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

// The whole text must be one finite number: strtod must stop at the terminator, so "12x" fails,
// errno catches overflow, and isfinite rejects "inf" and "nan", which strtod otherwise accepts.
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
    // A trailing f or F marks frames and is cut off before the number is read, so "750f" parses as
    // 750.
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
    // Frames are turned into milliseconds here only to check the limit below, so a huge frame
    // count fails with a message and does not reach the integer conversion.
    const double msValue = frames ? v * 1000.0 / FrameRate : v * 1000.0;
    if (msValue > MaxMs) {
        why = "'" + s + "' is too far: the link reaches 2147483.647 s (the player stops at its last frame)";
        return false;
    }
    // Frames are converted by frameToMs, not from msValue; seconds round to the nearest
    // millisecond, so "12.5" gives 12500 and "0.0004" gives 0.
    ms = frames ? frameToMs(int32_t(v)) : int32_t(std::llround(msValue));
    return true;
}

// Sends one request and prints the player's answer. Returns the exit status.
int request(const LiveOptions& o, LiveRequest type, const std::vector<uint8_t>& payload) {
    // A failed exchange, whether no answer or a refusal, goes to stderr with exit status 1; only
    // an answer with ok set prints the player's line to stdout.
    const LiveAnswer a = liveExchange(o.socketPath, type, payload, o.timeoutSeconds);
    if (!a.ok) {
        std::fprintf(stderr, "live: %s\n", a.text.c_str());
        return 1;
    }
    std::printf("%s\n", a.text.c_str());
    std::fflush(stdout);
    return 0;
}

// The file is read or compiled first; one that loadLiveScript rejects never reaches the player,
// and both kinds of failure return 1.
int pushFile(const LiveOptions& o, const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!loadLiveScript(path, bytes, error)) {
        std::fprintf(stderr, "live: %s\n", error.c_str());
        return 1;
    }
    return request(o, LiveRequest::Push, bytes);
}

// What tells a saved file from the one seen before.
struct FileStamp {
    bool exists = false;
    // Modification time to the nanosecond, size and inode: a save that replaces the file by
    // renaming gives a new inode even when time and size match.
    int64_t seconds = 0, nanoseconds = 0, size = 0, inode = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const std::string& path) {
    struct stat st {};
    // A path that cannot be stat'ed reads as missing: the default stamp with exists false.
    if (stat(path.c_str(), &st) != 0) return {};
    return {true, int64_t(st.st_mtim.tv_sec), int64_t(st.st_mtim.tv_nsec), int64_t(st.st_size), int64_t(st.st_ino)};
}

// Pushes the file now and after every save; editors write in several steps, so a
// change counts once the file has stayed the same for a moment.
int watchFile(const LiveOptions& o, const std::string& path) {
    constexpr auto PollInterval = std::chrono::milliseconds(100);
    // A change counts once two polls in a row, about 200 ms, find the same stamp.
    constexpr int SettleChecks = 2;
    int pushes = 0;
    FileStamp pushed;
    FileStamp seen = stampOf(path);
    // Starting settled lets a file that exists at the start be pushed on the first pass without
    // waiting.
    int stableChecks = SettleChecks;
    std::printf("watching %s (Ctrl-C ends)\n", path.c_str());
    std::fflush(stdout);
    for (;;) {
        // A push needs a present file, a stamp other than the one last pushed, and a settled
        // stamp. Example: a save changes the stamp, the next poll sets stableChecks to 0, two more
        // equal polls raise it to 2, and the push follows about 200 ms after the last write.
        if (seen.exists && !(seen == pushed) && stableChecks >= SettleChecks) {
            // Recorded before the push, so a push that fails is not tried again until the file
            // changes.
            pushed = seen;
            if (pushFile(o, path) == 0) {
                ++pushes;
                // Only pushes the player accepted count toward --pushes; with 0 the loop runs
                // until the process is ended.
                if (o.maxPushes > 0 && pushes >= o.maxPushes) return 0;
            }
        }
        std::this_thread::sleep_for(PollInterval);
        FileStamp now = stampOf(path);
        // Any difference from the previous poll restarts the count, so a file that keeps changing
        // is not pushed.
        stableChecks = now == seen ? stableChecks + 1 : 0;
        seen = now;
    }
}

int runLive(const std::vector<std::string>& args) {
    // web takes all the arguments after it and parses them itself, so options written after web
    // are never read here.
    if (!args.empty() && args[0] == "web") return runLiveWeb({args.begin() + 1, args.end()});
    LiveOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value and moves i past it; a missing or empty
        // value fails.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return !out.empty();
        };
        std::string v;
        if (a == "--socket") {
            if (!value(o.socketPath)) return usageError("--socket needs a path");
        } else if (a == "--timeout") {
            // The timeout must lie above 0 and at most 3600 seconds.
            if (!value(v) || !parseNumber(v, o.timeoutSeconds) || o.timeoutSeconds <= 0 ||
                o.timeoutSeconds > 3600)
                return usageError("--timeout wants seconds between 0 and 3600");
        } else if (a == "--pushes") {
            double n = 0;
            // Read as a double and then checked to be whole, so "3.0" passes while "2.5", "0" or
            // anything over a million fails.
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
        // --pushes is refused for status, hold and run; goto and push do not check it, and --wait
        // matters only to watch.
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
        // The position travels as an unsigned 32-bit value; parseTime has already kept it within 0
        // to 2147483647.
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
        // Checked once before watching: a folder fails at once, and a missing file is allowed only
        // with --wait, after which watchFile waits for it to appear.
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

// Registers runLive under the name live, with Usage as its help text.
const ToolCommand LiveCommand = {"live", Usage, &runLive};
