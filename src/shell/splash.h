#pragma once

#include <functional>

namespace rentora {

class tickport;

// The splash screen `load`, also shown again as the About screen: it closes
// itself on the third tick of its one-second timer.
class load {
public:
    explicit load(tickport& timer) : timer_(timer) {}

    // Loading sets the counter to 0 and starts the timer; `done` runs on the third tick.
    void start(std::function<void()> done);
    void tick();
    int counter() const { return counter_; }

private:
    tickport& timer_;
    int counter_ = 0;
    std::function<void()> done_;
};

}  // namespace rentora
