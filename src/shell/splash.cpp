#include "shell/splash.h"

#include "data/dbconn.h"
#include "data/dberror.h"
#include "data/store.h"
#include "shell/ports.h"

namespace rentora {

void prepare_store(store& db) {
    try {
        auto conn = db.connect();
        conn->touch();
    } catch (const dberror&) {
        // Missing, busy or not ours: the login finds out again and says so.
    }
}

void load::start(std::function<void()> done, std::function<void()> prepare) {
    counter_ = 0;
    done_ = std::move(done);
    prepare_ = std::move(prepare);
    timer_.start(1000, [this] { tick(); });
}

void load::tick() {
    ++counter_;
    if (counter_ == 1 && prepare_) {
        auto prepare = std::move(prepare_);
        prepare_ = nullptr;
        prepare();
    }
    if (counter_ == 3) {
        timer_.stop();
        if (done_) done_();
    }
}

}  // namespace rentora
