// Helpers of the live page's tests: programs started in process groups of their
// own and ended whatever happens, the address `live web` prints, and plain HTTP
// requests written by hand.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Started programs; the destructor ends each one's whole process group (SIGTERM,
// then SIGKILL after a grace period), so a failing test leaves nothing running.
class ProcessGroups {
public:
    ProcessGroups() = default;
    ProcessGroups(const ProcessGroups&) = delete;
    ProcessGroups& operator=(const ProcessGroups&) = delete;
    ~ProcessGroups();

    // Runs argv[0] (a path) in `dir` with `env` added ("NAME=VALUE"; "NAME=" alone
    // removes NAME), its output going to `logPath`. -1 when it cannot start.
    pid_t start(const std::vector<std::string>& argv, const std::filesystem::path& dir,
                const std::vector<std::string>& env, const std::filesystem::path& logPath);

    // Waits up to `seconds` for the program to end: its exit status, or -1 when it
    // is still running (it is then ended) or was killed.
    int wait(pid_t pid, double seconds);

    void stop(pid_t pid);

private:
    std::vector<pid_t> pids_;
};

// The whole file, or "" when it cannot be read.
std::string fileText(const std::filesystem::path& path);

// Waits up to `seconds` for `live web`'s log to hold the address it prints.
// Fills the address (http://127.0.0.1:PORT/?token=T), the port and the token.
bool awaitWebAddress(const std::filesystem::path& log, double seconds, std::string& url, int& port,
                     std::string& token);

// Sends `request` as it is to 127.0.0.1:port and reads the answer until the server
// closes. The status code of the answer's first line, or -1 when there is none.
int rawHttp(int port, const std::string& request, std::string* answer = nullptr);

// A player's end of the live link on `path` that answers every request with Ok and
// a status line at 4200 ms, and keeps the requests other than status.
class StandInPlayer {
public:
    explicit StandInPlayer(const std::string& path);
    ~StandInPlayer();
    bool listening() const { return listening_; }

    struct Seen {
        uint32_t type;
        std::vector<uint8_t> payload;
    };
    std::vector<Seen> changes();

private:
    void serve();

    std::string path_;
    int fd_ = -1;
    bool listening_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Seen> changes_;
};
