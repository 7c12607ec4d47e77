#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "autobackup/autocopy.h"

namespace rentora {

class store;

// Runs one automatic backup beside the caller's thread, so that the counter
// goes on selling while it runs. The copy works on a store of its own (the
// same folder, password and server, with the keys already derived taken
// over): no connection is ever shared between the two threads.
class backuprunner {
public:
    explicit backuprunner(store& db, diskio& io = diskio::system());
    ~backuprunner();  // stops a copy under way, which then leaves nothing
    backuprunner(const backuprunner&) = delete;
    backuprunner& operator=(const backuprunner&) = delete;

    // False when a copy runs already.
    bool start(const backupsettings& settings, const std::string& stamp, const std::string& moment);
    bool running() const { return thread_.joinable() && !done_.load(std::memory_order_acquire); }
    // The outcome of the copy that has ended, once.
    std::optional<copyoutcome> collect();
    // Waits for the copy under way to end.
    void wait();
    void cancel() { cancel_ = true; }

private:
    store& db_;
    diskio& io_;
    std::unique_ptr<store> own_;
    std::thread thread_;
    std::atomic<bool> done_{false}, cancel_{false};
    bool pending_ = false;  // an outcome not collected yet
    copyoutcome result_;
};

}  // namespace rentora
