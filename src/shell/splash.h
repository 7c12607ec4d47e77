#pragma once

#include <functional>

namespace rentora {

class tickport;
class store;

// What the program does with its file while the splash shows, so that the
// first action costs what a later one costs: the file is opened once, which
// derives its key (PBKDF2, some 50 ms) and reads its schema. Nothing is
// written. A file that cannot be opened is left to the login, which tells why.
void prepare_store(store& db);

// The splash screen `load`, also shown again as the About screen: it closes
// itself on the third tick of its one-second timer.
class load {
public:
    explicit load(tickport& timer) : timer_(timer) {}

    // Loading sets the counter to 0 and starts the timer; `prepare` runs on the
    // first tick, once the screen is shown, and `done` on the third.
    void start(std::function<void()> done, std::function<void()> prepare = {});
    void tick();
    int counter() const { return counter_; }

private:
    tickport& timer_;
    int counter_ = 0;
    std::function<void()> done_;
    std::function<void()> prepare_;
};

}  // namespace rentora
