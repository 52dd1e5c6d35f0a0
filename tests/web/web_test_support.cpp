// Implementation of the live page's test helpers.
#include "web_test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "live/live_protocol.h"

// Loops over a copy because stop erases each pid from pids_.
ProcessGroups::~ProcessGroups() {
    for (pid_t pid : std::vector<pid_t>(pids_)) stop(pid);
}

pid_t ProcessGroups::start(const std::vector<std::string>& argv, const std::filesystem::path& dir,
                           const std::vector<std::string>& env, const std::filesystem::path& logPath) {
    // The pointers borrow argv's strings, which outlive execv; the const_cast is only there to fit
    // execv's char* array.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // A group of its own lets kill(-pid) reach everything the program starts.
        setpgid(0, 0);
        // Ended with the test program too, when that is killed before it can clean up.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Any failure before exec ends the child with 127, which wait then returns as the exit
        // status.
        if (chdir(dir.c_str()) != 0) _exit(127);
        for (const std::string& e : env) {
            const size_t eq = e.find('=');
            if (eq + 1 == e.size())
                unsetenv(e.substr(0, eq).c_str());
            else
                setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        // stdout and stderr share the log, truncated on each start; stdin reads /dev/null, so the
        // program never waits for input.
        int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int null = open("/dev/null", O_RDONLY);
        if (fd < 0 || null < 0) _exit(127);
        dup2(null, 0);
        dup2(fd, 1);
        dup2(fd, 2);
        execv(args[0], args.data());
        _exit(127);
    }
    // A failed fork records nothing.
    if (pid < 0) return -1;
    setpgid(pid, pid);  // also here, so a kill right after the fork reaches the group
    pids_.push_back(pid);
    return pid;
}

int ProcessGroups::wait(pid_t pid, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(seconds * 1000));
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pids_.erase(std::remove(pids_.begin(), pids_.end(), pid), pids_.end());
            kill(-pid, SIGKILL);  // what it left behind in its group
            // A program ended by a signal gives -1, the same value as a timeout.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // stop signals the group and reaps the program, so a timed-out program does not
            // outlive the call.
            stop(pid);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void ProcessGroups::stop(pid_t pid) {
    // A pid that is unknown or already reaped is ignored, so a second stop or the destructor does
    // nothing for it.
    if (std::find(pids_.begin(), pids_.end(), pid) == pids_.end()) return;
    pids_.erase(std::remove(pids_.begin(), pids_.end(), pid), pids_.end());
    kill(-pid, SIGTERM);
    // 60 checks, 50 ms apart, give about three seconds of grace after SIGTERM.
    for (int i = 0; i < 60; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            // The leader has ended, but other members of its group may remain.
            kill(-pid, SIGKILL);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(-pid, SIGKILL);
    // A blocking wait reaps the leader after SIGKILL so no zombie is left.
    waitpid(pid, nullptr, 0);
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool awaitWebAddress(const std::filesystem::path& log, double seconds, std::string& url, int& port,
                     std::string& token) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(seconds * 1000));
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string text = fileText(log);
        // The whole log is reread on each poll; an address counts only once a space or newline
        // follows it, so a half-written line is not taken.
        const size_t at = text.find("http://127.0.0.1:");
        const size_t end = at == std::string::npos ? at : text.find_first_of(" \n", at);
        if (end != std::string::npos) {
            url = text.substr(at, end - at);
            port = std::atoi(url.c_str() + std::strlen("http://127.0.0.1:"));
            const size_t t = url.find("token=");
            token = t == std::string::npos ? "" : url.substr(t + 6);
            // Returns on the first complete address even when port or token is unusable, without
            // polling further.
            return port > 0 && !token.empty();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

int rawHttp(int port, const std::string& request, std::string* answer) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string text;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
        char buf[4096];
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            // Five seconds with no data end the read, which also covers answers with no
            // Content-Length that stay open.
            if (poll(&p, 1, 5000) <= 0) break;
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            text.append(buf, size_t(n));
            // Whole once the body its Content-Length announces is in.
            const size_t head = text.find("\r\n\r\n");
            const size_t field = text.find("Content-Length: ");
            if (head != std::string::npos && field != std::string::npos && field < head &&
                text.size() >= head + 4 + std::strtoul(text.c_str() + field + 16, nullptr, 10))
                break;
        }
    }
    close(fd);
    if (answer) *answer = text;
    int status = -1;
    // "HTTP/1.1 403 Forbidden" gives 403; an empty or non-HTTP answer gives -1.
    if (std::sscanf(text.c_str(), "HTTP/1.%*d %d", &status) != 1) return -1;
    return status;
}

StandInPlayer::StandInPlayer(const std::string& path) : path_(path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // strncpy leaves room for the terminating zero; a path that long is cut short.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    // The serving thread starts only when bind and listen succeed; bind fails when the path
    // already exists.
    listening_ = bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(fd_, 8) == 0;
    if (listening_) thread_ = std::thread([this] { serve(); });
}

StandInPlayer::~StandInPlayer() {
    // serve polls every 50 ms, so it notices stop_ and the join returns within about that time.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    close(fd_);
    // Removing the socket file lets a later player bind the same path.
    unlink(path_.c_str());
}

std::vector<StandInPlayer::Seen> StandInPlayer::changes() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy under the lock, because serve appends from its own thread.
    return changes_;
}

void StandInPlayer::serve() {
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        // Exactly one request per connection: a whole header, with the type at byte 4 and the
        // length at byte 8.
        uint8_t header[LiveHeaderBytes];
        if (recv(c, header, sizeof header, MSG_WAITALL) == ssize_t(sizeof header)) {
            const uint32_t type = liveGetU32(header + 4), length = liveGetU32(header + 8);
            // Payloads are capped at 1 MiB; only the first MiB of a longer one is read and
            // recorded.
            std::vector<uint8_t> payload(std::min<uint32_t>(length, 1u << 20));
            if (payload.empty() || recv(c, payload.data(), payload.size(), MSG_WAITALL) == ssize_t(payload.size())) {
                // Status requests are answered but not kept, so the page's polling never shows up
                // as a change.
                if (type != uint32_t(LiveRequest::Status)) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    changes_.push_back({type, payload});
                }
                // Every accepted request gets this same fixed line, whatever it asked.
                const std::string text = "position_ms=4200 held=no held_at_ms=0 pushed=0 reloaded=0 pending=no";
                const auto reply =
                    liveMessage(uint32_t(LiveReply::Ok), reinterpret_cast<const uint8_t*>(text.data()), text.size());
                send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
        }
        close(c);
    }
}
