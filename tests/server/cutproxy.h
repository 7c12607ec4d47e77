#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace rentora::testing {

// A loopback TCP proxy to the throwaway server's Unix socket that cuts the
// connection of an action at its commit: once armed, the first COMMIT sent on
// a connection that has sent a journal line is either never passed on
// (before), or passed on and its answer dropped (after); both ends are then
// closed, as a network that goes away at that moment would.
class cutproxy {
public:
    enum class cut { none, before, after };

    explicit cutproxy(std::string socketpath);
    ~cutproxy();
    cutproxy(const cutproxy&) = delete;
    cutproxy& operator=(const cutproxy&) = delete;

    int port() const { return port_; }
    void arm(cut how) { armed_ = how; }
    // True once the armed cut was made.
    bool fired() const { return fired_; }

private:
    void loop();

    std::string socketpath_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<cut> armed_{cut::none};
    std::atomic<bool> fired_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace rentora::testing
