#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/diskio.h"

namespace rentora {

// The database password is the system's one setting. It is read from
// rentora.ini beside the program ([database] password=...), and the
// environment variable RENTORA_DB_PASSWORD takes precedence over the file.
// With neither, the password of the shop's existing files is used.
std::string default_db_password();
std::string read_db_password(const std::filesystem::path& folder);

// The password written in the file, ignoring the environment.
std::string file_db_password(const std::filesystem::path& folder);

// Rewrites (or creates) rentora.ini with a new password, keeping other lines,
// and drops a pending one. The file is readable by its owner only and synced.
void write_db_password(const std::filesystem::path& folder, const std::string& password, diskio& io = diskio::system());

// A change of the database password is first recorded as pending=, beside the
// password in force, so that a stop halfway leaves both to be tried at open.
void write_pending_password(const std::filesystem::path& folder, const std::string& pending,
                            diskio& io = diskio::system());
std::optional<std::string> read_pending_password(const std::filesystem::path& folder);

// False for a password the setting file cannot hold as typed: empty, a blank at
// either end, or a control character.
bool usable_db_password(const std::string& password);

std::filesystem::path settings_file(const std::filesystem::path& folder);

// The automatic backup: the [backup] section of rentora.ini. Without a folder
// there is no automatic backup. `when` lists "start" (the first start of a
// day) and "exit" (each end of the program), separated by a comma.
struct backupsettings {
    static constexpr int defaultkeep = 14;
    static constexpr int mostkept = 1000;
    std::string folder;
    int keep = defaultkeep;
    bool atstart = true;
    bool atexit = false;
    // What the section holds that cannot be read as it stands (a count of
    // copies that is no count), in Chinese; no copy is made while it does.
    std::string fault;
    bool operator==(const backupsettings&) const = default;
};
std::optional<backupsettings> read_backup_settings(const std::filesystem::path& folder);
// Writes the [backup] section, or removes it for nothing, keeping every other line.
void write_backup_settings(const std::filesystem::path& folder, const std::optional<backupsettings>& backup,
                           diskio& io = diskio::system());

// The key=value entries of one [section] of rentora.ini, in file order, trimmed;
// nothing when the file has no such section.
std::optional<std::vector<std::pair<std::string, std::string>>> read_section(const std::filesystem::path& folder,
                                                                             const std::string& section);

// Sets key=value in a [section] of rentora.ini (made when missing), keeping
// every other line; the file is replaced whole, as the password is.
void write_setting(const std::filesystem::path& folder, const std::string& section, const std::string& key,
                   const std::string& value, diskio& io = diskio::system());

}  // namespace rentora
