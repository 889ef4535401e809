#pragma once
// A stand-in for an X server where only its sockets matter: it listens where
// a server of a display would (the local socket "/tmp/.X11-unix/X<n>" in the
// abstract namespace, or a TCP port on 127.0.0.1), takes the connections made
// to it and closes them all at once when it "ends", as a dying server does.
// It speaks no X protocol.

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace xtest {

// A display number that no real server of the machine uses: real ones are
// counted up from 0, test servers from the process id, far above.
inline int UnusedDisplayNumber(int serial = 0) {
    return 30000 + static_cast<int>(::getpid() % 20000) + serial;
}

class FakeXServer {
  public:
    // Listens as the local server of `display`; with `otherService`, on a
    // name no X server has.
    static FakeXServer Local(int display, bool otherService = false) {
        const std::string name = otherService ? "/tmp/other-service-" + std::to_string(display)
                                              : "/tmp/.X11-unix/X" + std::to_string(display);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        return FakeXServer(
            AF_UNIX, &address,
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size()));
    }

    // Listens on 127.0.0.1 at `port`.
    static FakeXServer Tcp(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return FakeXServer(AF_INET, &address, sizeof address);
    }

    FakeXServer(FakeXServer&& other) noexcept
        : family_(other.family_),
          address_(other.address_),
          length_(other.length_),
          listening_(other.listening_),
          accepted_(std::move(other.accepted_)) {
        other.listening_ = -1;
        other.accepted_.clear();
    }
    FakeXServer(const FakeXServer&) = delete;
    FakeXServer& operator=(const FakeXServer&) = delete;
    ~FakeXServer() { Ends(); }

    bool Listening() const { return listening_ >= 0; }

    // A client's end of a new connection, or -1. Without `inherited` it is
    // closed on exec, as the connections of X libraries are; with it a
    // program started from here holds it too.
    int Connect(bool inherited = false) {
        if (listening_ < 0) return -1;
        const int client = ::socket(family_, SOCK_STREAM | (inherited ? 0 : SOCK_CLOEXEC), 0);
        if (client < 0) return -1;
        if (::connect(client, reinterpret_cast<const sockaddr*>(&address_), length_) != 0) {
            ::close(client);
            return -1;
        }
        const int server = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
        if (server < 0) {
            ::close(client);
            return -1;
        }
        accepted_.push_back(server);
        return client;
    }

    // The server goes away; the clients' ends stay open.
    void Ends() {
        for (int fd : accepted_) ::close(fd);
        accepted_.clear();
        if (listening_ >= 0) ::close(listening_);
        listening_ = -1;
    }

  private:
    FakeXServer(int family, const void* address, socklen_t length)
        : family_(family), length_(length) {
        std::memcpy(&address_, address, length);
        listening_ = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        if (family == AF_INET) ::setsockopt(listening_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (listening_ >= 0 &&
            (::bind(listening_, reinterpret_cast<const sockaddr*>(&address_), length_) != 0 ||
             ::listen(listening_, 8) != 0)) {
            ::close(listening_);
            listening_ = -1;
        }
    }

    int family_;
    sockaddr_storage address_{};
    socklen_t length_;
    int listening_ = -1;
    std::vector<int> accepted_;
};

}  // namespace xtest
