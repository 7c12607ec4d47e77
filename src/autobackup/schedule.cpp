/*
 * Decides when an automatic backup starts and keeps the status text in step with it. At the start
 * it reads the settings and the state left by earlier runs, reports a failure not yet told, and
 * may begin a copy on the runner; poll takes in the outcome, and the exit waits for a running copy
 * before it may make one more. A copy begins only once holder has obtained the store's hold, which
 * is then kept as long as this object lives.
 */
#include "autobackup/schedule.h"

#include <chrono>
#include <thread>

#include "autobackup/state.h"
#include "data/dberror.h"
#include "shell/ports.h"
#include "store/store.h"

namespace rentora {

namespace {

constexpr const char* underway = "正在自动备份数据库……";
constexpr const char* elsewhere = "服务器的自动备份由另一台柜台负责";

// YYYY-MM-DDTHH:MM:SS as people read it, to the minute.
std::string shown(const std::string& moment) {
    // 2024-03-05T09:15:00 becomes 2024-03-05 09:15.
    std::string s = moment.substr(0, 16);
    if (s.size() > 10) s[10] = ' ';
    return s;
}

}  // namespace

autobackupdesk::autobackupdesk(store& db, clockport& clock, diskio& io) : db_(db), clock_(clock), runner_(db, io) {}

std::string autobackupdesk::lastgood() const {
    const backupstate state = read_backup_state(db_.folder());
    if (state.lastgood.empty()) return "还没有自动备份过";
    // What the copy was checked for: every page of it read back and compared.
    return "上次自动备份：" + shown(state.lastgood) + "（副本已逐页核对）";
}

std::string autobackupdesk::holder() {
    if (held_) return "";
    try {
        held_ = db_.hold_autobackup();
    } catch (const dberror& e) {
        return "自动备份：" + describe(e);  // asked again at the next chance
    }
    return held_ ? "" : elsewhere;
}

std::string autobackupdesk::atstart() {
    settings_ = read_backup_settings(db_.folder());
    backupstate state = read_backup_state(db_.folder());
    std::string told;
    if (!state.failed.empty() && !state.told) {
        told = "上次自动备份失败：" + state.failed;
        state.told = true;
        // Written before begin below, because the backup notes its own outcome in the same file.
        write_backup_state(db_.folder(), state);
    }
    status_ = settings_ ? lastgood() : std::string();
    if (!told.empty()) status_ = told;
    if (settings_) {
        if (const std::string other = holder(); !other.empty()) {
            status_ = other;
            return told;
        }
    }
    // The first ten characters of the moment are its date. With no good copy yet the text is
    // empty, which differs from today, so a copy begins.
    if (settings_ && settings_->atstart && state.lastgood.substr(0, 10) != clock_.today()) begin();
    return told;
}

void autobackupdesk::begin() {
    if (runner_.start(*settings_, clock_.stamp(), clock_.moment())) status_ = underway;
}

bool autobackupdesk::poll() {
    const auto done = runner_.collect();
    if (!done) return false;
    if (done->made)
        status_ = lastgood();
    else
        status_ = "自动备份失败：" + done->reason;
    return true;
}

void autobackupdesk::reload() {
    settings_ = read_backup_settings(db_.folder());
    // The text of the copy under way stays until poll replaces it with the outcome.
    if (runner_.running()) return;
    const std::string other = settings_ ? holder() : std::string();
    status_ = !settings_ ? std::string() : other.empty() ? lastgood() : other;
}

void autobackupdesk::atexit(const std::function<bool()>& spin) {
    const auto waitfor = [&] {
        while (runner_.running()) {
            if (!spin) {
                runner_.wait();
            } else {
                // Cancelling only asks: the loop goes on until the worker has really ended.
                if (!spin()) runner_.cancel();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        poll();
    };
    // The runner takes one copy at a time, so the exit's own copy could not start before this one
    // is collected.
    waitfor();
    // The setting as it stands now: the screen may have changed it since the start.
    settings_ = read_backup_settings(db_.folder());
    if (!settings_ || !settings_->atexit || !holder().empty()) return;
    begin();
    waitfor();
}

}  // namespace rentora
