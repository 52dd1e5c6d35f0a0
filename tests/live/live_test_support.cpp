// Implementation of the live-link test helpers.
#include "live_test_support.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "app/live_link.h"
#include "app/shell.h"
#include "platform/sound.h"
#include "timeline/script.h"

#include "live/live_protocol.h"
#include "timeline/script_source.h"

// The path ends in a slash so callers append a library file name directly; GLTOLV_BINARY_DIR is
// fixed when the tests are built.
std::string liveLibraryDir() { return std::string(GLTOLV_BINARY_DIR) + "/live/"; }

bool startLinkedDebugPlayer(const std::string& runtimeDir) {
    // The runtime directory is made private first because the library will not use one that other
    // users can enter and turns to a fall-back directory instead.
    chmod(runtimeDir.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    // With LiveSocketEnv unset the library places its socket in XDG_RUNTIME_DIR; when that
    // variable is set it names the socket path instead.
    unsetenv(LiveSocketEnv);
    resetShellState();
    liveLinkReset();
    if (!liveLinkStart((liveLibraryDir() + "kem_live.so").c_str())) return false;
    soundSetFrameClock(true);
    soundSetClockMs(1000);
    // The script is replaced only after the link starts; the title KEEP lets tests see that no
    // pushed script reached the player, and 60 * 600 frames keep the position from looping.
    MainScript = TimelineScript{};
    MainScript.title = "KEEP";
    MainScript.endFrame = 60 * 600;
    DebugMode = true;
    return true;
}

void stopLinkedDebugPlayer() {
    DebugMode = false;
    soundSetFrameClock(false);
    liveLinkReset();
}

std::string liveSocketOfLibrary() {
    // RTLD_NOLOAD finds kem_live.so only when the player already loaded it, so the result is empty
    // before liveLinkStart; dlclose drops just the reference this dlopen added.
    void* handle = dlopen((liveLibraryDir() + "kem_live.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return {};
    auto fn = reinterpret_cast<const char* (*)()>(dlsym(handle, "KEMLIVE_SOCKET"));
    std::string path = fn ? fn() : "";
    dlclose(handle);
    return path;
}

int connectEditor(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path must also hold the terminating zero, so a path exactly as long as sun_path is
    // refused too.
    if (path.size() >= sizeof addr.sun_path) return -1;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        // errno is saved across close so the caller still sees why connect failed.
        int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

std::vector<uint8_t> wireMessage(uint32_t type, const std::vector<uint8_t>& payload) {
    return liveMessage(type, payload.data(), payload.size());
}

std::vector<uint8_t> wireMessage(uint32_t type, const std::string& payload) {
    return liveMessage(type, reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
}

bool sendBytes(int fd, const std::vector<uint8_t>& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may write only part of the buffer, hence the loop; MSG_NOSIGNAL turns a closed peer
        // into an error instead of a SIGPIPE that would end the test process.
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return true;
}

WireReply awaitReply(int fd, const std::function<void()>& poll) {
    WireReply r;
    std::vector<uint8_t> in;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        // The player answers only inside its frame, so `poll` runs on every pass; without it an
        // in-process player would never write the answer.
        if (poll) poll();
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10) > 0) {
            // Take one byte at a time so that a second answer stays in the socket.
            uint8_t b;
            ssize_t n = recv(fd, &b, 1, 0);
            if (n <= 0) {
                r.closed = true;
                return r;
            }
            in.push_back(b);
        }
        // The type comes from bytes 4 to 7 and the payload length from bytes 8 to 11; since bytes
        // arrive one at a time, the buffer reaches exactly header plus length and never holds part
        // of a later answer.
        if (in.size() >= LiveHeaderBytes && in.size() == LiveHeaderBytes + liveGetU32(in.data() + 8)) {
            r.received = true;
            r.type = liveGetU32(in.data() + 4);
            r.text.assign(in.begin() + LiveHeaderBytes, in.end());
            return r;
        }
    }
    // On timeout both received and closed stay false.
    return r;
}

std::string testScriptSource(const std::string& title, double endSeconds) {
    return "title \"" + title + "\"\nstart 0\nend " + std::to_string(endSeconds) +
           "\ntrack {\n  start 0\n  length 1\n  layer 1\n  effect GL CLEARCOLOR {\n    param R constant 0.5\n  }\n}\n";
}

std::vector<uint8_t> testScript(const std::string& title, double endSeconds) {
    std::vector<uint8_t> out;
    std::string error;
    compileTimelineSource(testScriptSource(title, endSeconds), "test.tls", out, error);
    return out;
}
