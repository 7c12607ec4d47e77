#pragma once

#include <filesystem>
#include <string>

namespace rentora {

// The name the program goes by; the per-user data folder is named after it.
inline constexpr const char* appname = "Rentora";

// The per-user data folder of an installed copy, worked out from the
// environment as Qt's AppDataLocation does on Linux, so that rentora-db,
// which has no Qt, finds the folder the program uses: $XDG_DATA_HOME/Rentora,
// or ~/.local/share/Rentora when XDG_DATA_HOME is empty or unset.
std::filesystem::path userdatafolder();

// Makes the folder when it does not exist yet, readable by its owner only:
// it holds the database and the setting with its password. False on failure.
bool makeuserfolder(const std::filesystem::path& folder);

}  // namespace rentora

namespace rentora {

// What an installed copy says when its data folder has no cd.mdb yet: how to make one.
std::string nodatabase_hint(const std::filesystem::path& folder);

}  // namespace rentora
