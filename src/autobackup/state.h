#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shell/diskio.h"

namespace rentora {

// What the automatic backup remembers between starts, in autobackup.state
// beside rentora.ini: a file of its own, so that a copy finishing in the
// background never rewrites the file that holds the password.
// A copy the automatic backup made, as it lay when it was made: a file at
// that name is that copy only while it has that size and that first page
// (which every copy has of its own: the engine writes each page with a fresh
// random vector). Neither the disc's device number nor the file's inode
// number is kept: a USB stick's change from one plug-in to the next.
struct madecopy {
    std::string file;
    std::uint64_t size = 0, mark = 0;
    bool operator==(const madecopy&) const = default;
};

struct backupstate {
    std::string lastgood;  // YYYY-MM-DDTHH:MM:SS of the last good copy
    std::string lastcopy;  // its file
    std::string failed;    // why the last try failed; empty once a copy is good again
    std::string failedat;  // YYYY-MM-DDTHH:MM:SS of that try
    bool told = false;     // the failure has been said at a start
    // The copies it made, in the order it made them, oldest first: the only
    // files its rotation ever removes.
    std::vector<madecopy> made;
};

std::filesystem::path state_file(const std::filesystem::path& folder);
// An absent or unreadable file is a state with nothing in it.
backupstate read_backup_state(const std::filesystem::path& folder);
// Why autobackup.state cannot hold the state (a folder or something else that
// is no regular file has its name), in Chinese; empty when it can.
std::string state_unfit(const std::filesystem::path& folder);
// The file as it lies now, for the record; nothing when it is no regular file.
std::optional<madecopy> as_made(const std::filesystem::path& file);
// Replaces the file whole: written under a name of its own, synced, renamed.
// False when it could not be written; the old state then stands.
bool write_backup_state(const std::filesystem::path& folder, const backupstate& state, diskio& io = diskio::system());

}  // namespace rentora
