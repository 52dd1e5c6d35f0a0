// The link's socket: listening, peer checks, message framing and the requests.
#include "live/link_server.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "live/live_protocol.h"
#include "timeline/script_raw.h"

namespace {

constexpr int32_t UnitMs = 40;           // positions of the link are in 40 ms units
constexpr size_t MaxReadPerPoll = 4u << 20;  // bytes taken from one editor per call

void note(const char* format, const std::string& a = {}, const std::string& b = {}) {
    std::fprintf(stderr, "kem_live: ");
    std::fprintf(stderr, format, a.c_str(), b.c_str());
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

std::string seconds(int32_t units) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f s", double(units) * UnitMs / 1000.0);
    return buf;
}

// Best effort: an editor that does not read its answers loses its connection.
bool reply(EditorConnection& e, LiveReply type, const std::string& text) {
    std::vector<uint8_t> msg =
        liveMessage(uint32_t(type), reinterpret_cast<const uint8_t*>(text.data()), text.size());
    ssize_t n = send(e.fd, msg.data(), msg.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    return n == ssize_t(msg.size());
}

void closeEditor(EditorConnection& e) {
    if (e.fd >= 0) close(e.fd);
    e.fd = -1;
    e.input.clear();
}

bool refuse(EditorConnection& e, const std::string& why) {
    note("dropped a request: %s", why);
    return reply(e, LiveReply::Refused, why);
}

// Handles one complete request; false when the connection must go.
bool handle(LinkServer& link, EditorConnection& e, uint32_t type, const uint8_t* payload, uint32_t length) {
    switch (LiveRequest(type)) {
        case LiveRequest::Status: {
            if (length != 0) return refuse(e, "status takes no payload");
            char buf[200];
            std::snprintf(buf, sizeof buf, "position_ms=%d held=%s held_at_ms=%d pushed=%u reloaded=%u pending=%s",
                          link.position * UnitMs, link.held ? "yes" : "no", link.heldAt * UnitMs, link.pushes,
                          link.reloads, link.scriptPending ? "yes" : "no");
            return reply(e, LiveReply::Ok, buf);
        }
        case LiveRequest::Goto: {
            if (length != 4) return refuse(e, "goto takes a 4-byte position, got " + std::to_string(length) + " bytes");
            int32_t ms = int32_t(liveGetU32(payload));
            if (ms < 0) return refuse(e, "goto position " + std::to_string(ms) + " ms is negative");
            int32_t target = ms / UnitMs;
            if (link.held) {
                link.heldAt = target;
                return reply(e, LiveReply::Ok, "held at " + seconds(target));
            }
            link.jumpPending = true;
            link.jumpTo = target;
            return reply(e, LiveReply::Ok, "moving to " + seconds(target));
        }
        case LiveRequest::Hold:
            if (length != 0) return refuse(e, "hold takes no payload");
            if (!link.held) {
                link.held = true;
                link.heldAt = link.jumpPending ? link.jumpTo : link.position;
                link.jumpPending = false;
            }
            return reply(e, LiveReply::Ok, "held at " + seconds(link.heldAt));
        case LiveRequest::Run:
            if (length != 0) return refuse(e, "run takes no payload");
            link.held = false;
            return reply(e, LiveReply::Ok, "running");
        case LiveRequest::Push: {
            // The player keeps playing what it has unless the new script is whole:
            // checked here, with the format's one reader, so the editor hears why.
            const std::string problem = wholeScriptProblem(payload, length);
            if (!problem.empty()) return refuse(e, "the pushed data: " + problem + "; the player keeps its script");
            link.pending.assign(payload, payload + length);
            link.scriptPending = true;
            link.pushes += 1;
            return reply(e, LiveReply::Ok,
                         "script of " + std::to_string(length) + " bytes queued for the next frame");
        }
    }
    return refuse(e, "unknown request type " + std::to_string(type));
}

// Reads what the editor sent and handles every complete message; false when the
// connection is finished (closed by the editor, broken, or its framing lost).
bool serve(LinkServer& link, EditorConnection& e) {
    uint8_t chunk[65536];
    size_t taken = 0;
    bool open = true;
    while (taken < MaxReadPerPoll) {
        ssize_t n = recv(e.fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            e.input.insert(e.input.end(), chunk, chunk + n);
            taken += size_t(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n < 0 && errno == EINTR) continue;
        open = false;  // end of stream or a broken connection
        break;
    }
    if (taken > 0) e.lastHeard = std::chrono::steady_clock::now();
    return linkProcessInput(link, e, open);
}

// The editor that has been silent longest, when it has been silent long enough
// to give its place to a new one; null otherwise.
EditorConnection* idlestEditor(LinkServer& link) {
    EditorConnection* idlest = nullptr;
    for (auto& e : link.editors)
        if (!idlest || e.lastHeard < idlest->lastHeard) idlest = &e;
    if (!idlest || std::chrono::steady_clock::now() - idlest->lastHeard < link.idleGivesWayAfter) return nullptr;
    return idlest;
}

void acceptEditors(LinkServer& link) {
    for (;;) {
        int fd = accept4(link.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        ucred peer{};
        socklen_t size = sizeof peer;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) {
            note("refused a connection whose user cannot be told");
            close(fd);
            continue;
        }
        if (peer.uid != geteuid()) {
            note("refused a connection from user %s: only user %s may drive this player", std::to_string(peer.uid),
                 std::to_string(geteuid()));
            close(fd);
            continue;
        }
        if (link.editors.size() >= MaxEditors) {
            // Silent editors must not lock the next one out: the longest-silent one
            // gives way, when it has been silent for a while.
            EditorConnection* idle = idlestEditor(link);
            if (!idle) {
                note("refused a connection: %s editors are connected and talking", std::to_string(MaxEditors));
                close(fd);
                continue;
            }
            note("closed the connection of an editor silent the longest to serve a new one");
            closeEditor(*idle);
            std::erase_if(link.editors, [](const EditorConnection& e) { return e.fd < 0; });
        }
        EditorConnection editor;
        editor.fd = fd;
        editor.lastHeard = std::chrono::steady_clock::now();
        link.editors.push_back(std::move(editor));
    }
}

// Makes the fall-back directory, or accepts it when it is already private.
bool preparePrivateDirectory(const std::string& dir) {
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        note("cannot create %s: %s", dir, std::strerror(errno));
        return false;
    }
    if (!livePrivateDirectory(dir)) {
        note("%s is not a private directory of this user (owner and mode 0700); not listening", dir);
        return false;
    }
    return true;
}

// A socket file left by an earlier run is removed; one that answers belongs to
// a running player; anything else is left alone.
bool clearStaleSocket(const std::string& path, const sockaddr_un& addr) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return true;
    if (!S_ISSOCK(st.st_mode)) {
        note("%s exists and is not a socket; not listening", path);
        return false;
    }
    int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    int r = connect(probe, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    int err = errno;
    close(probe);
    if (r == 0 || err != ECONNREFUSED) {
        note("another player is listening on %s already; not listening", path);
        return false;
    }
    unlink(path.c_str());
    return true;
}

}  // namespace

bool linkProcessInput(LinkServer& link, EditorConnection& e, bool open) {
    size_t used = 0;
    bool keep = true;
    while (keep && e.input.size() - used >= LiveHeaderBytes) {
        const uint8_t* h = e.input.data() + used;
        if (std::memcmp(h, LiveMagic, 4) != 0) {
            note("dropped a message that does not start with \"KEML\"; closing that editor's connection");
            keep = false;
            break;
        }
        uint32_t type = liveGetU32(h + 4);
        uint32_t length = liveGetU32(h + 8);
        if (length > LiveMaxPayload) {
            note("dropped a message of %s bytes (at most 16 MiB); closing that editor's connection",
                 std::to_string(length));
            reply(e, LiveReply::Refused, "message too long");
            keep = false;
            break;
        }
        if (e.input.size() - used - LiveHeaderBytes < length) break;  // the rest has not arrived yet
        // The request sees exactly its own payload, never the bytes after it.
        keep = handle(link, e, type, h + LiveHeaderBytes, length);
        used += LiveHeaderBytes + length;
    }
    e.input.erase(e.input.begin(), e.input.begin() + std::ptrdiff_t(std::min(used, e.input.size())));
    if (keep && !open && !e.input.empty())
        note("an editor went away in the middle of a message; dropped its last %s bytes",
             std::to_string(e.input.size()));
    return keep && open;
}

bool linkStart(LinkServer& link) {
    linkStop(link);
    link = LinkServer{};
    std::string path = liveSocketPath();
    const char* forced = std::getenv(LiveSocketEnv);
    if (!(forced && *forced)) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime && *runtime && path.rfind(liveFallbackDirectory(), 0) == 0)
            note("XDG_RUNTIME_DIR %s is not a private directory of this user; using %s instead", runtime,
                 liveFallbackDirectory());
        std::string dir = path.substr(0, path.rfind('/'));
        if (dir == liveFallbackDirectory() && !preparePrivateDirectory(dir)) return false;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        note("the socket path %s is too long", path);
        return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (!clearStaleSocket(path, addr)) return false;

    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        note("cannot create a socket: %s", std::strerror(errno));
        return false;
    }
    // The file is created 0600 from the start; nothing else runs yet that could
    // mind the process-wide mask for this moment.
    mode_t old = umask(0177);
    int bound = bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    int bindErr = errno;
    umask(old);
    if (bound != 0 || chmod(path.c_str(), 0600) != 0 || listen(fd, int(MaxEditors)) != 0) {
        note("cannot listen on %s: %s", path, std::strerror(bound != 0 ? bindErr : errno));
        if (bound == 0) unlink(path.c_str());
        close(fd);
        return false;
    }
    link.listenFd = fd;
    link.path = path;
    link.owner = getpid();
    note("listening for the editor on %s", path);
    return true;
}

void linkStop(LinkServer& link) {
    for (auto& e : link.editors) closeEditor(e);
    link.editors.clear();
    if (link.listenFd >= 0) {
        close(link.listenFd);
        // A forked child must not take the parent's socket away.
        if (link.owner == getpid()) unlink(link.path.c_str());
    }
    link.listenFd = -1;
    link.path.clear();
}

void linkPoll(LinkServer& link) {
    if (link.listenFd < 0) return;
    acceptEditors(link);
    for (auto& e : link.editors)
        if (!serve(link, e)) closeEditor(e);
    std::erase_if(link.editors, [](const EditorConnection& e) { return e.fd < 0; });
}

bool linkTakeScript(LinkServer& link) {
    linkPoll(link);
    if (!link.scriptPending) return false;
    link.current.swap(link.pending);
    link.pending.clear();
    link.scriptPending = false;
    link.reloads += 1;
    return true;
}

int32_t linkSetFrame(LinkServer& link, int32_t q) {
    link.position = q;
    linkPoll(link);
    int32_t answer = q;
    if (link.held) {
        answer = link.heldAt;
    } else if (link.jumpPending) {
        link.jumpPending = false;
        answer = link.jumpTo;
    }
    link.position = answer;
    return answer;
}
