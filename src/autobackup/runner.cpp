/*
 * Runs a backup on a worker thread and hands its outcome over once, through collect. The worker
 * writes result_, and the caller reads it only after done_ is set and the thread is joined.
 */
#include "autobackup/runner.h"

#include "store/store.h"

namespace rentora {

backuprunner::backuprunner(store& db, diskio& io) : db_(db), io_(io) {}

backuprunner::~backuprunner() {
    cancel_ = true;
    if (thread_.joinable()) thread_.join();
}

bool backuprunner::start(const backupsettings& settings, const std::string& stamp, const std::string& moment) {
    if (running()) return false;
    // A thread that has ended is still joinable until joined, and assigning over it would
    // terminate the program.
    if (thread_.joinable()) thread_.join();
    done_ = false;
    cancel_ = false;
    pending_ = true;
    own_ = db_.twin();
    thread_ = std::thread([this, settings, stamp, moment] {
        result_ = backup_and_record(*own_, settings, stamp, moment, io_, [this] { return !cancel_.load(); });
        done_.store(true, std::memory_order_release);
    });
    return true;
}

std::optional<copyoutcome> backuprunner::collect() {
    if (running() || !pending_) return std::nullopt;
    if (thread_.joinable()) thread_.join();
    own_.reset();
    pending_ = false;
    return result_;
}

void backuprunner::wait() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace rentora
