#pragma once

#include <filesystem>
#include <string>

namespace rentora {

// The database password is the system's one setting. It is read from
// rentora.ini beside the program ([database] password=...), and the
// environment variable RENTORA_DB_PASSWORD takes precedence over the file.
// With neither, the password of the shop's existing files is used.
std::string default_db_password();
std::string read_db_password(const std::filesystem::path& folder);

// Rewrites (or creates) rentora.ini with a new password, keeping other lines.
void write_db_password(const std::filesystem::path& folder, const std::string& password);

std::filesystem::path settings_file(const std::filesystem::path& folder);

}  // namespace rentora
