#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "autobackup/runner.h"
#include "data/settings.h"

namespace rentora {

class clockport;
class store;

// When the automatic backup runs, and what the status bar says of it. The
// main window asks at the start and at the end, and polls in between.
class autobackupdesk {
public:
    autobackupdesk(store& db, clockport& clock, diskio& io = diskio::system());

    // After the login: the failure of the last try, to be said once (empty
    // when there is none), and the day's first copy begun beside the counter
    // when one is set and none was made today.
    std::string atstart();
    // At the end of the program: waits for a copy under way, then makes the
    // one set for the exit. `spin` is called while it waits (the window keeps
    // drawing); false from it stops the copy, which then leaves nothing.
    void atexit(const std::function<bool()>& spin);
    // The setting read again, after its screen has saved it.
    void reload();
    // Takes in a copy that has ended; true when the status changed.
    bool poll();
    bool running() const { return runner_.running(); }
    // The status bar's text for the automatic backup; empty when none is set.
    const std::string& status() const { return status_; }

private:
    void begin();
    std::string lastgood() const;
    // Empty when this counter makes the server's copies (always on the file);
    // else what its status bar says instead.
    std::string holder();

    store& db_;
    clockport& clock_;
    backuprunner runner_;
    std::optional<backupsettings> settings_;
    std::string status_;
    std::shared_ptr<void> held_;
};

}  // namespace rentora
