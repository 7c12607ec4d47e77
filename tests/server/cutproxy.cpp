/*
 * Relays bytes between loopback TCP clients and a server's Unix socket, and breaks one connection
 * at a chosen commit. The constructor opens the listener and starts loop() on a thread that alone
 * touches the socket pairs. Bytes from a client are searched before they are forwarded, so a
 * COMMIT can still be held back, while bytes from the server pass through unexamined. The caller's
 * thread and the loop share the atomics armed_, fired_ and stop_.
 */
#include "cutproxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace rentora::testing {

namespace {

struct pair {
    int client, server;
    bool journalled = false;  // this connection sent a journal line since its last commit
};

int to_server(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

// send may take only part of the buffer, hence the loop. MSG_NOSIGNAL makes a write to a closed
// peer fail here instead of raising SIGPIPE, which by default ends the process.
bool send_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace

cutproxy::cutproxy(std::string socketpath) : socketpath_(std::move(socketpath)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Port 0 in the zeroed address lets the kernel pick a free one; getsockname then writes it
    // back into a for port_.
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        throw std::runtime_error("proxy cannot listen");
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { loop(); });
}

cutproxy::~cutproxy() {
    stop_ = true;
    // The listener is closed only after the join, as loop() polls it until then.
    thread_.join();
    close(listener_);
}

void cutproxy::loop() {
    std::vector<pair> pairs;
    auto drop = [&](std::size_t i) {
        close(pairs[i].client);
        close(pairs[i].server);
        pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(i));
    };
    char buf[65536];
    while (!stop_) {
        std::vector<pollfd> fds{{listener_, POLLIN, 0}};
        for (const auto& p : pairs) {
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.server, POLLIN, 0});
        }
        // The 50 ms limit lets an idle loop notice stop_.
        if (poll(fds.data(), fds.size(), 50) <= 0) continue;
        if (fds[0].revents & POLLIN) {
            const int c = accept(listener_, nullptr, nullptr);
            const int s = c >= 0 ? to_server(socketpath_) : -1;
            if (s >= 0) {
                pairs.push_back({c, s});
            } else if (c >= 0) {
                close(c);
            }
            continue;  // the poll list no longer matches the pairs
        }
        // Pair i sits behind the listener at 1 + 2i and 2 + 2i, so pair 2 is at 5 and 6. Going
        // backwards, an erase by drop shifts only pairs already handled, and the lower indexes
        // still match fds.
        for (std::size_t i = pairs.size(); i-- > 0;) {
            const short from_client = fds[1 + 2 * i].revents, from_server = fds[2 + 2 * i].revents;
            auto& p = pairs[i];
            if (from_server & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = recv(p.server, buf, sizeof buf, 0);
                if (n <= 0 || !send_all(p.client, buf, static_cast<std::size_t>(n))) {
                    drop(i);
                    continue;
                }
            }
            if (from_client & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = recv(p.client, buf, sizeof buf, 0);
                if (n <= 0) {
                    drop(i);
                    continue;
                }
                const std::string_view sent(buf, static_cast<std::size_t>(n));
                const cut how = armed_;
                if (how != cut::none && !fired_) {
                    // Tested before COMMIT so that one read holding both counts. Nothing is noted
                    // while disarmed, so a journal line forwarded before arm() does not count.
                    if (sent.find("insert into 交易记录") != std::string_view::npos) p.journalled = true;
                    if (p.journalled && sent.find("COMMIT") != std::string_view::npos) {
                        if (how == cut::after && send_all(p.server, buf, static_cast<std::size_t>(n))) {
                            // The server's answer is read and dropped: the commit is done, unheard.
                            pollfd answer{p.server, POLLIN, 0};
                            if (poll(&answer, 1, 10000) > 0) (void)recv(p.server, buf, sizeof buf, 0);
                        }
                        // Set before the sockets close, so a client that sees the break already
                        // finds fired() true.
                        fired_ = true;
                        drop(i);
                        continue;
                    }
                }
                if (!send_all(p.server, buf, static_cast<std::size_t>(n))) drop(i);
            }
        }
    }
    while (!pairs.empty()) drop(pairs.size() - 1);
}

}  // namespace rentora::testing
