#pragma once

#include <filesystem>

#include "engine/server/serversettings.h"

namespace rentora::bench {

// The migration of a shop's file of `films` films to the server at `where`,
// into a database of its own there, against its COPY floor.
void migrate_line(const serversettings& where, const std::filesystem::path& folder, int films);

}  // namespace rentora::bench
