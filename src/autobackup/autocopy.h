#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "data/settings.h"
#include "shell/diskio.h"

namespace rentora {

class store;

// What one automatic backup came to.
struct copyoutcome {
    bool made = false;
    std::filesystem::path copy;  // the new dated copy, when made
    std::string reason;          // why not, in Chinese, when not
    bool recorded = false;       // noted in autobackup.state (backup_and_record only)
};

// Makes one dated copy of the shop's data (cd.mdb, or the server's data) in
// the backup folder (the oldest beyond `keep` go in backup_and_record). The copy is the
// menu's backup, made as the shop's senior administrator: read under the
// engine's read lock into a private folder beside cd.mdb (so that the lock is
// held only as long as a copy on the program's own disc takes, and a sale
// waits no longer than that), checked there, then copied to the backup
// folder under a hidden name, synced, checked again where it lies and only
// then given its dated name. A setting the screen would refuse is refused. No failure touches an older copy or leaves a
// part of a new one under a dated name. A folder that is not there is never
// made: a missing USB stick must not turn into a folder on the program's disc.
// `keepgoing` is asked as the copy goes; false stops it, and nothing is made.
copyoutcome make_dated_copy(store& db, const backupsettings& settings, const std::string& stamp,
                            diskio& io = diskio::system(), const std::function<bool()>& keepgoing = {});

// The same, with its outcome noted in autobackup.state beside rentora.ini:
// `moment` (YYYY-MM-DDTHH:MM:SS) as the last good copy's time, or the reason.
// A new copy joins the record of the copies made, and the oldest of those
// beyond `keep` are removed then; nothing else in the folder ever is.
copyoutcome backup_and_record(store& db, const backupsettings& settings, const std::string& stamp,
                              const std::string& moment, diskio& io = diskio::system(),
                              const std::function<bool()>& keepgoing = {});

// The start of the hidden name a copy has in the backup folder until it is
// checked: it names this machine, then the process (".cd.mdb.auto-HOST-").
std::string partialtag();

}  // namespace rentora
