// Our kem_live.so end to end inside the test process: the player's link calls
// drive the socket, a raw editor connection speaks the wire format. Covers the
// socket's place and mode, requests, bad messages and refused users.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/frame.h"
#include "app/live_link.h"
#include "app/shell.h"
#include "live/live_protocol.h"
#include "live_test_support.h"
#include "platform/sound.h"
#include "test_support.h"
#include "timeline/script.h"

namespace {

// The request and reply kinds as the raw type numbers that wireMessage writes and WireReply::type
// holds.
constexpr uint32_t ReqStatus = uint32_t(LiveRequest::Status), ReqGoto = uint32_t(LiveRequest::Goto),
                   ReqHold = uint32_t(LiveRequest::Hold), ReqRun = uint32_t(LiveRequest::Run),
                   ReqPush = uint32_t(LiveRequest::Push);
constexpr uint32_t ReplyOk = uint32_t(LiveReply::Ok), ReplyRefused = uint32_t(LiveReply::Refused);

// A Goto position as four bytes in the wire byte order; the cast keeps the bit pattern, so -5
// reaches the player as a negative position.
std::vector<uint8_t> int32Payload(int32_t v) {
    std::vector<uint8_t> p;
    livePutU32(p, uint32_t(v));
    return p;
}

std::string kemLivePath() { return liveLibraryDir() + "kem_live.so"; }

// A player in debug mode on the frame clock whose link is our library, with its
// socket in a private runtime directory of the test.
class LiveSocket : public ::testing::Test {
protected:
    // Each test gets its own temporary runtime directory, so its socket file starts fresh.
    void SetUp() override {
        runtime = makeTempDir("live-run");
        ASSERT_TRUE(startLinkedDebugPlayer(runtime.string())) << "build kem_live first";
        // Asked of the loaded library rather than built from the directory, so the first test can
        // check where the library really put it.
        socketPath = liveSocketOfLibrary();
    }
    void TearDown() override { stopLinkedDebugPlayer(); }
    // One frame of the player: the link is read during the clock step.
    static void frame() { clockLoop(); }

    std::filesystem::path runtime;
    std::string socketPath;
};

}  // namespace

TEST_F(LiveSocket, SocketIsInTheRuntimeDirectoryWithModeSixHundred) {
    EXPECT_EQ(socketPath, (runtime / "gltolv-live.sock").string());
    struct stat st {};
    // lstat looks at the socket file itself; mode 0600 and ownership by this effective user keep
    // other users from connecting.
    ASSERT_EQ(lstat(socketPath.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, geteuid());
}

TEST_F(LiveSocket, PushedScriptIsReloadedBeforeTheNextFrameAndReadOnlyWithinItsLength) {
    // A 20-second script; the endFrame of 1200 expected below means 60 frames per second.
    std::vector<uint8_t> script = testScript("PUSHED", 20);
    ASSERT_FALSE(script.empty());
    int fd = connectEditor(socketPath);
    ASSERT_GE(fd, 0);
    // The push and the next request arrive in one piece: the script must end
    // where its length says.
    std::vector<uint8_t> bytes = wireMessage(ReqPush, script);
    std::vector<uint8_t> status = wireMessage(ReqStatus, std::vector<uint8_t>{});
    bytes.insert(bytes.end(), status.begin(), status.end());
    ASSERT_TRUE(sendBytes(fd, bytes));

    // The queued script is reloaded inside this one clockLoop.
    frame();
    EXPECT_EQ(MainScript.title, "PUSHED");
    EXPECT_EQ(MainScript.endFrame, 1200);
    // The kept copy has exactly the pushed length and bytes, so none of the status message was
    // taken into the script.
    ASSERT_EQ(liveLinkScriptLength(), int32_t(script.size()));
    EXPECT_EQ(std::memcmp(liveLinkScriptAddress(), script.data(), script.size()), 0);

    WireReply pushed = awaitReply(fd, frame);
    ASSERT_TRUE(pushed.received);
    EXPECT_EQ(pushed.type, ReplyOk);
    EXPECT_EQ(pushed.text, "script of " + std::to_string(script.size()) + " bytes queued for the next frame");
    // The status was read in the same call as the script, just before the take.
    WireReply st = awaitReply(fd, frame);
    ASSERT_TRUE(st.received);
    EXPECT_NE(st.text.find("pushed=1 reloaded=0 pending=yes"), std::string::npos) << st.text;
    // A status sent after that frame sees the script taken: reloaded=1 and pending=no.
    ASSERT_TRUE(sendBytes(fd, status));
    st = awaitReply(fd, frame);
    EXPECT_NE(st.text.find("pushed=1 reloaded=1 pending=no"), std::string::npos) << st.text;
    // Taken once: later frames do not reload it again.
    MainScript.title = "EDITED";
    frame();
    EXPECT_EQ(MainScript.title, "EDITED");
    close(fd);
}

TEST_F(LiveSocket, GotoHoldAndRunMoveThePlayPosition) {
    int fd = connectEditor(socketPath);
    ASSERT_GE(fd, 0);
    struct Step {
        uint32_t type;
        std::vector<uint8_t> payload;
        int32_t musicMs;     // where the music is when the frame starts
        std::string answer;  // the player's answer
        int32_t expectedMs;  // position of the frame
    };
    // Each step sends a request, sets the music clock, runs one frame and reads the answer.
    // Positions move in 40 ms units: Goto 3021 is 75 whole units, 3000 ms. While held, music
    // clocks of 10500 and 10600 are pulled back to 10000; after Run the music clock's 3500 stands.
    const Step steps[] = {
        {ReqGoto, int32Payload(10000), 1000, "moving to 10.000 s", 10000},
        {ReqHold, {}, 10500, "held at 10.000 s", 10000},
        {ReqStatus, {}, 10600, "position_ms=10000 held=yes held_at_ms=10000 pushed=0 reloaded=0 pending=no", 10000},
        {ReqGoto, int32Payload(3021), 10600, "held at 3.000 s", 3000},  // moves the held position, 40 ms units
        {ReqRun, {}, 3500, "running", 3500},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.answer);
        ASSERT_TRUE(sendBytes(fd, wireMessage(s.type, s.payload)));
        // The music position is set after sending, so the frame sees the request and the position
        // together; zeroed frame counters make each step start alike.
        soundSetClockMs(s.musicMs);
        CurrentFrame = PreviousFrame = 0;
        EXPECT_EQ(clockLoop(), s.expectedMs);
        EXPECT_EQ(soundStreamGetTime(), s.expectedMs);
        // No poll callback: the answer was already written during the clockLoop above.
        WireReply r = awaitReply(fd, nullptr);
        ASSERT_TRUE(r.received);
        EXPECT_EQ(r.type, ReplyOk);
        EXPECT_EQ(r.text, s.answer);
    }
    close(fd);
}

TEST_F(LiveSocket, BadMessagesAreDroppedWithAMessageAndTheLinkGoesOn) {
    enum class Outcome { ClosedWithoutAnswer, RefusedStaysOpen, RefusedThenClosed, NoAnswer };
    // A header with any magic, type and length and no payload after it.
    auto header = [](const char magic[4], uint32_t type, uint32_t length) {
        std::vector<uint8_t> m(magic, magic + 4);
        livePutU32(m, type);
        livePutU32(m, length);
        return m;
    };
    // The header promises 100 payload bytes but only 10 follow.
    std::vector<uint8_t> cutShort = header("KEML", ReqPush, 100);
    cutShort.resize(cutShort.size() + 10, 'x');
    std::vector<uint8_t> garbage(1000);
    // Fixed pseudo-random bytes, the same on every run.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 2654435761u >> 13);
    std::vector<uint8_t> halfScript = testScript("HALF", 20);
    // Half of a valid script keeps its header but loses the rest.
    halfScript.resize(halfScript.size() / 2);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        Outcome outcome;
        const char* stderrText;
    };
    // A wrong magic closes at once; a length over LiveMaxPayload is refused and then closed; a bad
    // request inside a well-formed message is refused on a connection that stays open; a cut-off
    // message gets no answer. Each case also logs to stderr.
    const Case cases[] = {
        {"wrong magic", header("XEML", ReqStatus, 0), Outcome::ClosedWithoutAnswer, "does not start with \"KEML\""},
        {"too long", header("KEML", ReqPush, LiveMaxPayload + 1), Outcome::RefusedThenClosed, "at most 16 MiB"},
        {"unknown type", wireMessage(99, std::string("abc")), Outcome::RefusedStaysOpen, "unknown request type 99"},
        {"short goto", wireMessage(ReqGoto, std::string("abc")), Outcome::RefusedStaysOpen, "4-byte position"},
        {"negative goto", wireMessage(ReqGoto, int32Payload(-5)), Outcome::RefusedStaysOpen, "is negative"},
        {"empty push", wireMessage(ReqPush, std::vector<uint8_t>{}), Outcome::RefusedStaysOpen, "it is empty"},
        {"garbage push", wireMessage(ReqPush, garbage), Outcome::RefusedStaysOpen, "not a timeline script"},
        {"half a script", wireMessage(ReqPush, halfScript), Outcome::RefusedStaysOpen, "script cut short"},
        {"status with payload", wireMessage(ReqStatus, std::string("zz")), Outcome::RefusedStaysOpen, "no payload"},
        {"cut short by the editor", cutShort, Outcome::NoAnswer, "in the middle of a message"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fd = connectEditor(socketPath);
        ASSERT_GE(fd, 0);
        // Stderr is captured per case and read back before the checks, so each message is matched
        // to its own case.
        testing::internal::CaptureStderr();
        ASSERT_TRUE(sendBytes(fd, c.bytes));
        // Closing the write side makes the library meet the end of the stream inside a message.
        if (c.outcome == Outcome::NoAnswer) shutdown(fd, SHUT_WR);
        WireReply r = awaitReply(fd, frame);
        if (c.outcome == Outcome::NoAnswer) {
            // A few more frames let the library handle the end of stream before stderr is read.
            for (int i = 0; i < 5; ++i) frame();
        }
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.stderrText), std::string::npos) << err;
        switch (c.outcome) {
            case Outcome::ClosedWithoutAnswer:
                EXPECT_TRUE(r.closed);
                break;
            case Outcome::NoAnswer:
                EXPECT_FALSE(r.received);
                break;
            case Outcome::RefusedStaysOpen: {
                ASSERT_TRUE(r.received);
                EXPECT_EQ(r.type, ReplyRefused);
                // A status answered Ok after the refusal shows the connection was kept and the
                // stream is still in step.
                ASSERT_TRUE(sendBytes(fd, wireMessage(ReqStatus, std::vector<uint8_t>{})));
                WireReply again = awaitReply(fd, frame);
                EXPECT_TRUE(again.received);
                EXPECT_EQ(again.type, ReplyOk);
                break;
            }
            case Outcome::RefusedThenClosed: {
                ASSERT_TRUE(r.received);
                EXPECT_EQ(r.type, ReplyRefused);
                EXPECT_EQ(r.text, "message too long");
                // After refusing an over-long message the library closes the connection.
                EXPECT_TRUE(awaitReply(fd, frame).closed);
                break;
            }
        }
        close(fd);
        // Nothing reached the player, and a new editor is served as before.
        EXPECT_EQ(MainScript.title, "KEEP");
        int again = connectEditor(socketPath);
        ASSERT_GE(again, 0);
        ASSERT_TRUE(sendBytes(again, wireMessage(ReqStatus, std::vector<uint8_t>{})));
        WireReply st = awaitReply(again, frame);
        ASSERT_TRUE(st.received);
        // pushed=0 shows that no refused message was counted as a push.
        EXPECT_NE(st.text.find("pushed=0"), std::string::npos) << st.text;
        close(again);
    }
}

// Silent connections cannot lock the link: with every place taken, a new editor
// is refused only while the others have spoken lately, then the longest-silent one
// gives way.
TEST_F(LiveSocket, SilentEditorsGiveWayToANewOne) {
    // Eight connections that never send anything; by the test's comment they take every place. The
    // frame after each lets the library accept it.
    std::vector<int> silent;
    for (size_t i = 0; i < 8; ++i) {
        silent.push_back(connectEditor(socketPath));
        ASSERT_GE(silent.back(), 0);
        frame();
    }
    auto statusFromNewEditor = [&] {
        int fd = connectEditor(socketPath);
        EXPECT_GE(fd, 0);
        EXPECT_TRUE(sendBytes(fd, wireMessage(ReqStatus, std::vector<uint8_t>{})));
        WireReply r = awaitReply(fd, frame);
        close(fd);
        return r;
    };
    testing::internal::CaptureStderr();
    // While every silent connection is only moments old, the new editor sees its connection closed
    // without an answer.
    EXPECT_TRUE(statusFromNewEditor().closed);
    // Just over two seconds of silence, after which the library gives the longest-silent place to
    // a new editor.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    WireReply served = statusFromNewEditor();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(served.received);
    EXPECT_EQ(served.type, ReplyOk);
    EXPECT_NE(err.find("silent the longest"), std::string::npos) << err;
    // The first editor, silent longest, lost its connection.
    WireReply first = awaitReply(silent[0], frame);
    EXPECT_TRUE(first.closed);
    for (int fd : silent) close(fd);
}

TEST_F(LiveSocket, AnotherUsersConnectionIsRefused) {
    // Switching to another user needs setuid, so without root the test is skipped.
    if (geteuid() != 0) GTEST_SKIP() << "switching to another user needs root";
    constexpr uid_t Nobody = 65534;
    // The child: connects as nobody, asks for the status and reports what happened.
    enum ChildResult { ChildRefused = 10, ChildAnswered = 11, ChildCannotConnect = 12, ChildFailed = 13 };
    // Forks a child that becomes Nobody, tries a status request and exits with a ChildResult code,
    // while the parent drives frames.
    auto tryAsNobody = [&]() -> int {
        pid_t pid = fork();
        if (pid == 0) {
            // The group is changed first, since after setuid the process may no longer change it;
            // _exit skips the atexit handlers and stdio buffers inherited from the test process.
            if (setgid(Nobody) != 0 || setuid(Nobody) != 0) _exit(ChildFailed);
            int fd = connectEditor(socketPath);
            if (fd < 0) _exit(ChildCannotConnect);
            std::vector<uint8_t> msg = wireMessage(ReqStatus, std::vector<uint8_t>{});
            send(fd, msg.data(), msg.size(), MSG_NOSIGNAL);
            uint8_t b;
            // One byte back means an answer; end of stream or an error counts as refused.
            ssize_t n = recv(fd, &b, 1, 0);
            _exit(n > 0 ? ChildAnswered : ChildRefused);
        }
        int status = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The library serves only during frames, so the parent runs frames every 5 ms until the
        // child exits; after 10 s it kills the child and returns -1.
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return -1;
            }
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // -1 as well when the child ended by a signal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // The socket's mode and its private directory keep other users out.
    EXPECT_EQ(tryAsNobody(), ChildCannotConnect);
    // With both opened up by mistake, the peer check still refuses them.
    chmod(runtime.c_str(), 0711);
    chmod(socketPath.c_str(), 0666);
    testing::internal::CaptureStderr();
    EXPECT_EQ(tryAsNobody(), ChildRefused);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("refused a connection from user 65534"), std::string::npos) << err;
    // This user is still served.
    int fd = connectEditor(socketPath);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendBytes(fd, wireMessage(ReqStatus, std::vector<uint8_t>{})));
    EXPECT_TRUE(awaitReply(fd, frame).received);
    close(fd);
}

TEST(LiveSocketStart, StaleSocketsAreReplacedOthersLeftAlone) {
    std::filesystem::path dir = makeTempDir("live-start");
    // Made private so the library accepts it as the runtime directory.
    chmod(dir.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    unsetenv(LiveSocketEnv);
    const std::string path = (dir / "gltolv-live.sock").string();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());

    // A socket file nobody listens on (a player that was killed) is replaced.
    int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(stale);
    liveLinkReset();
    EXPECT_TRUE(liveLinkStart(kemLivePath().c_str()));
    EXPECT_EQ(liveSocketOfLibrary(), path);
    // A connection now succeeds, so the library replaced the stale file with its own listening
    // socket.
    int fd = connectEditor(path);
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);

    // Someone listening there already (another player) keeps the socket.
    std::filesystem::path other = makeTempDir("live-other");
    std::string otherPath = (other / "busy.sock").string();
    std::strcpy(addr.sun_path, otherPath.c_str());
    int busy = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(busy, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(busy, 1), 0);
    // LiveSocketEnv names the socket path directly, here one where another socket listens.
    setenv(LiveSocketEnv, otherPath.c_str(), 1);
    testing::internal::CaptureStderr();
    liveLinkReset();
    EXPECT_FALSE(liveLinkStart(kemLivePath().c_str()));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("another player is listening"), std::string::npos) << err;
    // The busy socket still accepts connections, so the library left it in place.
    fd = connectEditor(otherPath);
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
    close(busy);

    // A file that is not a socket is never removed.
    std::string plain = (other / "notes.txt").string();
    std::ofstream(plain) << "keep me";
    // A regular file at the socket path: the start fails and the file stays.
    setenv(LiveSocketEnv, plain.c_str(), 1);
    liveLinkReset();
    EXPECT_FALSE(liveLinkStart(kemLivePath().c_str()));
    EXPECT_TRUE(std::filesystem::is_regular_file(plain));
    // Unset so later tests place the socket by XDG_RUNTIME_DIR again.
    unsetenv(LiveSocketEnv);
}

TEST(LiveSocketStart, ARuntimeDirectoryOthersCanEnterIsNotUsed) {
    std::filesystem::path dir = makeTempDir("live-open");
    // 0755 lets other users enter, so the library logs it and turns to liveFallbackDirectory.
    chmod(dir.c_str(), 0755);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    unsetenv(LiveSocketEnv);
    testing::internal::CaptureStderr();
    liveLinkReset();
    bool started = liveLinkStart(kemLivePath().c_str());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("is not a private directory"), std::string::npos) << err;
    std::string fallback = liveFallbackDirectory();
    // After a start the socket is in the fall-back directory, which must be 0700 and owned by this
    // user.
    if (started) {
        EXPECT_EQ(liveSocketOfLibrary(), fallback + "/gltolv-live.sock");
        struct stat st {};
        ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, geteuid());
    } else {
        // Only when a real player of this user holds the fall-back socket.
        EXPECT_NE(err.find("another player is listening"), std::string::npos) << err;
    }
    // Either way nothing was created in the open directory.
    EXPECT_FALSE(std::filesystem::exists(dir / "gltolv-live.sock"));
}
