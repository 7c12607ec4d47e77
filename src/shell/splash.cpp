#include "shell/splash.h"

#include "shell/ports.h"

namespace rentora {

void load::start(std::function<void()> done) {
    counter_ = 0;
    done_ = std::move(done);
    timer_.start(1000, [this] { tick(); });
}

void load::tick() {
    ++counter_;
    if (counter_ == 3) {
        timer_.stop();
        if (done_) done_();
    }
}

}  // namespace rentora
