#pragma once

#include <filesystem>
#include <string>

#include "shell/diskio.h"

namespace rentora {

// What the automatic backup remembers between starts, in autobackup.state
// beside rentora.ini: a file of its own, so that a copy finishing in the
// background never rewrites the file that holds the password.
struct backupstate {
    std::string lastgood;  // YYYY-MM-DDTHH:MM:SS of the last good copy
    std::string lastcopy;  // its file
    std::string failed;    // why the last try failed; empty once a copy is good again
    std::string failedat;  // YYYY-MM-DDTHH:MM:SS of that try
    bool told = false;     // the failure has been said at a start
};

std::filesystem::path state_file(const std::filesystem::path& folder);
// An absent or unreadable file is a state with nothing in it.
backupstate read_backup_state(const std::filesystem::path& folder);
// Replaces the file whole: written under a name of its own, synced, renamed.
// False when it could not be written; the old state then stands.
bool write_backup_state(const std::filesystem::path& folder, const backupstate& state, diskio& io = diskio::system());

}  // namespace rentora
