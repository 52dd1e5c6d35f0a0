// The live page's server (live_web.h).
#include "tools/live/live_web.h"

#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>

#include "core/json_text.h"
#include "tools/live/live_client.h"
#include "tools/live/live_page.h"
#include "tools/live/web_guard.h"
#include "tools/sqp/timeline_plot.h"

namespace {

// One line, printed after "gltolv-tool" by webUsageError.
constexpr const char* WebUsage =
    "live web (SCRIPT | --watch SOURCE) [--port P] [--music MP3] [--bar SECONDS] [--socket PATH]";

// Once runLiveWeb has checked the operands, exactly one of scriptPath and watchPath is set.
struct WebOptions {
    std::string scriptPath;  // drawn once
    std::string watchPath;   // drawn, pushed, and again after every save
    std::string musicPath;
    std::string socketPath;
    // --bar accepts 0.05 to 3600 seconds; without it 0 goes into the plot input.
    double barSeconds = 0;
    int port = 0;  // 0: one the kernel finds free
};

// Returns 2, like usageError in the live command.
int webUsageError(const std::string& msg) {
    std::fprintf(stderr, "live web: %s\nusage: gltolv-tool %s\n", msg.c_str(), WebUsage);
    return 2;
}

// from_chars must take the whole text and give a finite value; unlike strtod it accepts no leading
// spaces and no "+".
bool parseDouble(const std::string& s, double& v) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}

// What the page shows and what the player last said, shared by the server's threads.
struct WebState {
    // Guards base, svg, version and problem; the status fields below are guarded by playerMutex
    // instead.
    std::mutex mutex;
    PlotInput base;          // music and bars, kept across redraws
    std::string svg;         // empty until a script was drawn
    int version = 0;         // counts pictures; the page reloads when it changes
    std::string problem;     // the last failure to draw or push, for the page

    std::mutex playerMutex;  // one request to the player at a time
    // When statusLine or statusError was last refreshed; statusJson reuses them for 15 ms after
    // this.
    std::chrono::steady_clock::time_point statusAt{};
    std::string statusLine;  // the player's last status answer
    std::string statusError;
    bool statusOk = false;
};

// Draws the script at `path`; on failure keeps the old picture and says why.
bool redraw(WebState& st, const std::string& path) {
    // The bar and loudness settings are copied under the lock, then the script is loaded and drawn
    // without it, so a slow draw does not hold up /status or /timeline.svg; only the result is
    // published under the lock.
    PlotInput in;
    std::string error;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        in.barSeconds = st.base.barSeconds;
        in.loudnessStep = st.base.loudnessStep;
        in.loudnessDb = st.base.loudnessDb;
    }
    const bool ok = loadPlotScript(path, in, error);
    const std::string svg = ok ? timelinePlotSvg(in) : std::string();
    std::lock_guard<std::mutex> lock(st.mutex);
    if (ok) {
        st.svg = svg;
        // Every successful draw raises version, even when the picture came out the same, so every
        // open page reloads it.
        ++st.version;
        st.problem.clear();
    } else {
        // On failure svg and version stay as they were, so the page keeps the last good picture
        // and shows the problem beside it.
        st.problem = error;
    }
    return ok;
}

// Requests from the page's routes and from the watcher go one at a time through playerMutex, each
// waiting up to 2 seconds for the player's answer.
LiveAnswer askPlayer(WebState& st, const std::string& socket, LiveRequest type, const std::vector<uint8_t>& payload) {
    std::lock_guard<std::mutex> lock(st.playerMutex);
    return liveExchange(socket, type, payload, 2.0);
}

// The player's status as JSON for the page. Answers younger than a frame are reused,
// so several open pages do not ask the player more often than it draws.
std::string statusJson(WebState& st, const std::string& socket) {
    {
        // The exchange runs while playerMutex is held, so callers arriving meanwhile wait and then
        // find a fresh answer instead of asking again.
        std::lock_guard<std::mutex> lock(st.playerMutex);
        const auto now = std::chrono::steady_clock::now();
        // Example: three pages polling every 50 ms make 60 calls a second, but within any 15 ms
        // only the first call asks the player.
        if (now - st.statusAt > std::chrono::milliseconds(15)) {
            const LiveAnswer a = liveExchange(socket, LiveRequest::Status, {}, 0.5);
            // Taken after the exchange, so the 15 ms count from the answer, not from the ask.
            st.statusAt = std::chrono::steady_clock::now();
            // A failed exchange leaves the previous statusLine in place; statusOk false makes the
            // JSON report statusError instead.
            st.statusOk = a.ok;
            (a.ok ? st.statusLine : st.statusError) = a.text;
        }
    }
    int position = 0;
    // Room for 7 characters and the terminator, matching %7s in the format below.
    char held[8] = "";
    std::string json = "{";
    {
        std::lock_guard<std::mutex> lock(st.playerMutex);
        // The line must begin "position_ms=N held=WORD" with both fields read; held counts as true
        // only when WORD is "yes".
        const bool parsed =
            st.statusOk && std::sscanf(st.statusLine.c_str(), "position_ms=%d held=%7s", &position, held) == 2;
        json += std::string("\"player\": ") + (parsed ? "true" : "false");
        if (parsed)
            json += ", \"positionMs\": " + std::to_string(position) + ", \"held\": " +
                    (std::string(held) == "yes" ? "true" : "false");
        else
            json += ", \"playerProblem\": " + jsonText(st.statusOk ? "the player's status cannot be read: " + st.statusLine
                                                                   : st.statusError);
    }
    // The two locks are taken one after the other, never together here, so the player part and the
    // picture part of one answer can come from slightly different moments.
    std::lock_guard<std::mutex> lock(st.mutex);
    // The page compares this with the version it last loaded to decide on reloading the picture.
    json += ", \"version\": " + std::to_string(st.version);
    json += ", \"problem\": " + jsonText(st.problem) + "}";
    return json;
}

// What tells a saved file from the one seen before.
struct FileStamp {
    // Modification time to the nanosecond, size and inode: a save that replaces the file by
    // renaming gives a new inode even when time and size match.
    bool exists = false;
    int64_t seconds = 0, nanoseconds = 0, size = 0, inode = 0;
    bool operator==(const FileStamp&) const = default;
};

// A path that cannot be stat'ed reads as missing: the default stamp with exists false.
FileStamp stampOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return {};
    return {true, int64_t(st.st_mtim.tv_sec), int64_t(st.st_mtim.tv_nsec), int64_t(st.st_size), int64_t(st.st_ino)};
}

// Redraws and pushes the source now and after every save, once the file has stayed
// the same for a moment (editors write in several steps). A push no player took is
// tried again every second, so a player started later gets the source too.
void watchSource(WebState& st, const WebOptions& o, const std::atomic<bool>& stop) {
    constexpr auto PollInterval = std::chrono::milliseconds(100);
    constexpr auto RetryInterval = std::chrono::seconds(1);
    constexpr int SettleChecks = 2;
    // handled starts as the missing-file stamp, so a file that exists differs from it and is drawn
    // and pushed on the first pass.
    FileStamp handled, seen = stampOf(o.watchPath);
    // Starting settled lets that first pass happen without waiting two polls.
    int stableChecks = SettleChecks;
    std::vector<uint8_t> toPush;  // compiled, not yet taken by a player
    // Set a full interval back so the first pending push is tried at once.
    auto lastTry = std::chrono::steady_clock::now() - RetryInterval;
    while (!stop) {
        if (seen.exists && !(seen == handled) && stableChecks >= SettleChecks) {
            handled = seen;
            std::string error;
            toPush.clear();
            // Drawing comes first; when it fails, loadLiveScript is not called, error stays empty
            // and the problem redraw stored is kept and printed. When the drawing works but
            // compiling fails, the compile error replaces it.
            if (!redraw(st, o.watchPath) || !loadLiveScript(o.watchPath, toPush, error)) {
                // Cleared again so a failed load leaves nothing to push, and a push still pending
                // from an earlier save is dropped as well.
                toPush.clear();
                std::lock_guard<std::mutex> lock(st.mutex);
                if (!error.empty()) st.problem = error;
                std::fprintf(stderr, "live web: %s\n", st.problem.c_str());
            } else {
                // A fresh compile resets the retry clock, so it is pushed on this same pass rather
                // than up to a second later.
                lastTry = std::chrono::steady_clock::now() - RetryInterval;
            }
        }
        // A pending push is tried at most once a second until a player answers.
        if (!toPush.empty() && std::chrono::steady_clock::now() - lastTry >= RetryInterval) {
            lastTry = std::chrono::steady_clock::now();
            const LiveAnswer a = askPlayer(st, o.socketPath, LiveRequest::Push, toPush);
            // A refusal also clears toPush; only an exchange that got no usable answer keeps the
            // bytes for the next try.
            if (a.ok || a.refused) {
                toPush.clear();
                std::printf("live web: pushed %s: %s\n", o.watchPath.c_str(), a.text.c_str());
                std::fflush(stdout);
            }
            std::lock_guard<std::mutex> lock(st.mutex);
            // Written after every try: cleared on success, otherwise "not pushed: ..." with the
            // player's or the link's text, replacing any earlier problem.
            st.problem = a.ok ? "" : "not pushed: " + a.text;
        }
        std::this_thread::sleep_for(PollInterval);
        const FileStamp now = stampOf(o.watchPath);
        // Any difference from the previous poll restarts the count, so a file that keeps changing
        // is neither drawn nor pushed.
        stableChecks = now == seen ? stableChecks + 1 : 0;
        seen = now;
    }
}

// Collects what checkWebRequest judges; the rule in the lambda below turns a doubled header into
// "\n" rather than either of its values.
WebRequestFacts factsOf(const httplib::Request& req) {
    WebRequestFacts f;
    f.method = req.method;
    // A header or parameter given twice is not trusted: it reads as wrong.
    auto single = [&](const char* name) {
        const size_t n = req.get_header_value_count(name);
        return n == 0 ? std::string() : n == 1 ? req.get_header_value(name) : std::string("\n");
    };
    f.host = single("Host");
    f.origin = single("Origin");
    f.fetchSite = single("Sec-Fetch-Site");
    // Presence is kept apart from the value, so an empty X-Token and a missing one can be told
    // apart.
    f.hasHeaderToken = req.has_header("X-Token");
    f.headerToken = single("X-Token");
    f.hasQueryToken = req.has_param("token");
    // A query token given zero times or more than once reads as "\n"; hasQueryToken still tells
    // whether any was given.
    f.queryToken = req.get_param_value_count("token") == 1 ? req.get_param_value("token") : "\n";
    return f;
}

void answer(httplib::Response& res, int status, const std::string& body, const char* type) {
    res.status = status;
    res.set_content(body, type);
}

void routes(httplib::Server& server, WebState& st, const WebOptions& o, const WebGuard& guard) {
    // Bodies over 4096 bytes are not accepted; the largest body any route reads is goto's decimal
    // number.
    server.set_payload_max_length(4096);
    // Runs before every route: the headers are set first so refusals carry them too; a verdict
    // status of 0 passes the request on to its route, any other status answers it at once with the
    // reason and logs it.
    server.set_pre_routing_handler([&guard](const httplib::Request& req, httplib::Response& res) {
        // Nothing leaves the page: no caching, no framing by others, no token in referrers.
        res.set_header("Cache-Control", "no-store");
        res.set_header("X-Frame-Options", "DENY");
        res.set_header("Referrer-Policy", "no-referrer");
        res.set_header("X-Content-Type-Options", "nosniff");
        const WebVerdict v = checkWebRequest(guard, factsOf(req));
        if (v.status == 0) return httplib::Server::HandlerResponse::Unhandled;
        std::fprintf(stderr, "live web: refused %s %s: %s\n", req.method.c_str(), req.path.c_str(), v.reason.c_str());
        answer(res, v.status, v.reason + "\n", "text/plain; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    });
    // The page is a fixed text; it reads the token from its own address.
    server.Get("/", [](const httplib::Request&, httplib::Response& res) {
        answer(res, 200, LivePageHtml, "text/html; charset=utf-8");
    });
    server.Get("/timeline.svg", [&st](const httplib::Request&, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(st.mutex);
        // Before the first successful draw the picture answers 503 with the problem; the page then
        // stays empty and loads again once version changes.
        if (st.svg.empty())
            answer(res, 503, "no picture yet: " + st.problem + "\n", "text/plain; charset=utf-8");
        else
            answer(res, 200, st.svg, "image/svg+xml; charset=utf-8");
    });
    // Served from the status cached in WebState, so open pages add at most one ask per 15 ms
    // between them.
    server.Get("/status", [&st, &o](const httplib::Request&, httplib::Response& res) {
        answer(res, 200, statusJson(st, o.socketPath), "application/json");
    });
    // Requests that move the player: POST only, with the token (checked above).
    auto forward = [&st, &o](httplib::Response& res, LiveRequest type, const std::vector<uint8_t>& payload) {
        // The player's answer as HTTP: 200 when done, 409 when the player refused, 502 when no
        // usable answer came.
        const LiveAnswer a = askPlayer(st, o.socketPath, type, payload);
        const int status = a.ok ? 200 : a.refused ? 409 : 502;
        answer(res, status, "{\"ok\": " + std::string(a.ok ? "true" : "false") + ", \"text\": " + jsonText(a.text) + "}",
               "application/json");
    };
    server.Post("/goto", [forward](const httplib::Request& req, httplib::Response& res) {
        // The body: the position in whole milliseconds, 0 to 2147483647.
        long long ms = -1;
        const std::string& b = req.body;
        auto r = std::from_chars(b.data(), b.data() + b.size(), ms);
        // Only decimal digits in range pass: an empty body, spaces, a fraction or trailing text
        // gives 400, and a leading minus parses but fails the range. Example: "12500" goes to the
        // player as 12500 ms, while "12.5" stops at the dot and fails.
        if (b.empty() || r.ec != std::errc() || r.ptr != b.data() + b.size() || ms < 0 || ms > 2147483647LL) {
            answer(res, 400, "goto wants the position in whole milliseconds (0 to 2147483647) as its body\n",
                   "text/plain; charset=utf-8");
            return;
        }
        std::vector<uint8_t> payload;
        livePutU32(payload, uint32_t(ms));
        forward(res, LiveRequest::Goto, payload);
    });
    server.Post("/hold", [forward](const httplib::Request&, httplib::Response& res) {
        forward(res, LiveRequest::Hold, {});
    });
    server.Post("/run", [forward](const httplib::Request&, httplib::Response& res) {
        forward(res, LiveRequest::Run, {});
    });
    // A GET on the routes that move the player answers 405 with Allow: POST, so opening such an
    // address in the browser does not move it.
    for (const char* path : {"/goto", "/hold", "/run"})
        server.Get(path, [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Allow", "POST");
            answer(res, 405, "this request changes the player: send it as a POST\n", "text/plain; charset=utf-8");
        });
}

}  // namespace

int runLiveWeb(const std::vector<std::string>& args) {
    WebOptions o;
    std::vector<std::string> operands;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Worked out before the option is matched; an empty next argument counts as no value.
        const bool hasValue = i + 1 < args.size() && !args[i + 1].empty();
        if (a == "--port") {
            double v = 0;
            // Read as a double and then checked to be whole, so "8080.0" passes and "80.5" fails.
            if (!hasValue || !parseDouble(args[++i], v) || v != std::floor(v) || v < 1 || v > 65535)
                return webUsageError("--port wants a port number from 1 to 65535");
            o.port = int(v);
        } else if (a == "--watch") {
            if (!hasValue) return webUsageError("--watch needs the timeline source to watch");
            o.watchPath = args[++i];
        } else if (a == "--music") {
            if (!hasValue) return webUsageError("--music needs an MP3 file");
            o.musicPath = args[++i];
        } else if (a == "--socket") {
            if (!hasValue) return webUsageError("--socket needs a path");
            o.socketPath = args[++i];
        } else if (a == "--bar") {
            if (!hasValue || !parseDouble(args[++i], o.barSeconds) || o.barSeconds < 0.05 || o.barSeconds > 3600)
                return webUsageError("--bar wants the length of a bar in seconds (0.05 to 3600)");
        } else if (a.size() > 1 && a[0] == '-') {
            return webUsageError("unknown option " + a);
        } else {
            operands.push_back(a);
        }
    }
    if (operands.size() > 1) return webUsageError("one SCRIPT at most");
    if (!operands.empty() && !o.watchPath.empty()) return webUsageError("give SCRIPT or --watch SOURCE, not both");
    if (operands.empty() && o.watchPath.empty())
        return webUsageError("which timeline? give SCRIPT (drawn once) or --watch SOURCE (pushed and redrawn)");
    if (!operands.empty()) o.scriptPath = operands[0];
    if (o.socketPath.empty()) o.socketPath = liveSocketPath();

    WebState st;
    // The bar length and the music go into base once; every redraw copies them from there.
    st.base.barSeconds = o.barSeconds;
    std::string error;
    // Loaded before any drawing, so the first picture already has the music.
    if (!o.musicPath.empty() && !loadPlotMusic(o.musicPath, st.base, error)) {
        std::fprintf(stderr, "live web: %s\n", error.c_str());
        return 1;
    }
    // A SCRIPT is drawn once here and a failure ends the tool; a watched source is first drawn by
    // the watcher thread, where failures only show on the page.
    if (!o.scriptPath.empty() && !redraw(st, o.scriptPath)) {
        std::fprintf(stderr, "live web: %s\n", st.problem.c_str());
        return 1;
    }
    WebGuard guard;
    // The guard wants this token on every request, and the address printed below carries it.
    guard.token = newWebToken();
    if (guard.token.empty()) {
        std::fprintf(stderr, "live web: the kernel gave no random bytes for the token\n");
        return 1;
    }

    // Ctrl-C and the like end the server from a thread of their own, which sigwait
    // lets handle them outside a signal handler.
    sigset_t ending;
    sigemptyset(&ending);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, s);
    // Blocked before any thread starts, so every thread created later inherits the mask and only
    // sigwait in the ender thread takes these signals.
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);

    httplib::Server server;
    routes(server, st, o, guard);
    // A port given with --port that cannot be bound ends the tool; without it the kernel picks a
    // free one, whose number goes into the guard and the printed address.
    if (o.port) {
        if (!server.bind_to_port("127.0.0.1", o.port)) {
            std::fprintf(stderr, "live web: cannot listen on 127.0.0.1:%d (in use?)\n", o.port);
            return 1;
        }
        // The pre-routing handler holds the guard by reference, so a port set after routes were
        // installed still takes effect.
        guard.port = o.port;
    } else {
        guard.port = server.bind_to_any_port("127.0.0.1");
        if (guard.port <= 0) {
            std::fprintf(stderr, "live web: cannot listen on 127.0.0.1\n");
            return 1;
        }
    }
    std::atomic<bool> stop{false};
    std::thread watcher;
    // The watcher runs only with --watch; it gets the shared state, the options and the stop flag
    // by reference.
    if (!o.watchPath.empty()) watcher = std::thread(watchSource, std::ref(st), std::cref(o), std::cref(stop));
    // Waits for one of the blocked signals, then raises stop for the watcher and ends the
    // listener.
    std::thread ender([&] {
        int sig = 0;
        sigwait(&ending, &sig);
        stop = true;
        server.stop();
    });
    std::printf("live web: open http://127.0.0.1:%d/?token=%s (Ctrl-C ends)\n", guard.port, guard.token.c_str());
    std::fflush(stdout);
    const bool listened = server.listen_after_bind();
    // The listener ended on its own (not through a signal): wake the ender.
    if (!stop) kill(getpid(), SIGTERM);
    // After a signal the ender has already stopped the server; otherwise the SIGTERM sent above
    // wakes its sigwait, so this join returns in both cases.
    ender.join();
    stop = true;
    // The watcher checks stop on each pass, so it ends within about one poll interval.
    if (watcher.joinable()) watcher.join();
    // The exit status follows listen_after_bind's result.
    return listened ? 0 : 1;
}
