// The watch over a program's X display, with a stand-in for the server: a
// local socket named as an X server's, whose end the test closes as a dying
// server does. A crash on the dead connection ends the program with the
// message and exit code 4; any other crash stays the crash it was.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DisplayLoss.h"
#include "TempFolder.h"

namespace {

// A connection to a listening socket in the abstract namespace, named
// "/tmp/.X11-unix/X..." when it stands for an X server.
class FakeServerConnection {
  public:
    explicit FakeServerConnection(bool namedAsXServer) {
        static std::atomic<int> serial{0};
        const std::string name = std::string(namedAsXServer ? "/tmp/.X11-unix/X" : "/tmp/other-") +
                                 "tessarion-test-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(serial++);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        const socklen_t length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        listening_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        client_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const auto* raw = reinterpret_cast<const sockaddr*>(&address);
        if (::bind(listening_, raw, length) == 0 && ::listen(listening_, 1) == 0 &&
            ::connect(client_, raw, length) == 0) {
            server_ = ::accept(listening_, nullptr, nullptr);
        }
    }
    ~FakeServerConnection() {
        for (int fd : {client_, server_, listening_}) {
            if (fd >= 0) ::close(fd);
        }
    }
    FakeServerConnection(const FakeServerConnection&) = delete;
    FakeServerConnection& operator=(const FakeServerConnection&) = delete;

    bool Connected() const { return server_ >= 0; }

    // The server goes away; the program's end of the connection stays open.
    void ServerEnds() {
        ::close(server_);
        ::close(listening_);
        server_ = listening_ = -1;
    }

  private:
    int listening_ = -1;
    int client_ = -1;
    int server_ = -1;
};

void Fault() {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

constexpr const char* kSaid = "the display was lost \\(connection to X display :77 broken\\)";

TEST(DisplayLoss, AClosedConnectionIsFoundOnlyWhenItLedToAnXServer) {
    const struct {
        const char* what;
        bool namedAsXServer;
        bool serverEnds;
        bool closed;
    } cases[] = {
        {"an X server that went away", true, true, true},
        {"an X server that runs", true, false, false},
        {"another service that went away", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeServerConnection connection(c.namedAsXServer);
        ASSERT_TRUE(connection.Connected());
        if (c.serverEnds) connection.ServerEnds();
        EXPECT_EQ(XConnectionClosedByServer(), c.closed);
    }
}

TEST(DisplayLoss, ACrashOnTheDeadConnectionSaysSoAndEndsWithFour) {
    TempFolder folder;
    const struct {
        const char* what;
        void (*crash)();
    } cases[] = {
        {"a fault", Fault},
        {"an abort", [] { std::abort(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(folder.HostPath("error.log").c_str());
        EXPECT_EXIT(
            {
                FakeServerConnection connection(true);
                WatchDisplay(":77", "ERROR");
                connection.ServerEnds();
                c.crash();
            },
            ::testing::ExitedWithCode(kExitDisplayLost), std::string("ERROR: ") + kSaid + "\n");
        EXPECT_EQ(folder.ReadHostFile("error.log"),
                  "ERROR: the display was lost (connection to X display :77 broken) \n ");
    }
}

TEST(DisplayLoss, AnyOtherCrashStaysACrash) {
    TempFolder folder;
    EXPECT_EXIT(
        {
            FakeServerConnection connection(true);
            WatchDisplay(":77", "ERROR");
            Fault();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_EXIT(
        {
            FakeServerConnection connection(true);
            WatchDisplay(":77", "ERROR");
            std::abort();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    // The watch has ended: even a dead connection no longer speaks.
    EXPECT_EXIT(
        {
            FakeServerConnection connection(true);
            WatchDisplay(":77", "ERROR");
            StopWatchingDisplay();
            connection.ServerEnds();
            Fault();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    // A handler the program had before still gets its crashes.
    EXPECT_EXIT(
        {
            ::signal(SIGSEGV, [](int) { ::_exit(42); });
            FakeServerConnection connection(true);
            WatchDisplay(":77", "ERROR");
            Fault();
        },
        ::testing::ExitedWithCode(42), "");
    EXPECT_FALSE(folder.HostExists("error.log"));
}

}  // namespace
