#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "shell/diskio.h"

namespace rentora {

// One copy of the automatic backup: cd.mdb.YYYYMMDD-HHMMSS, with -2, -3 … after
// it for a second copy made in the same second.
struct datedcopy {
    std::filesystem::path file;
    std::string stamp;  // YYYYMMDD-HHMMSS
    int n = 1;
    // When it was made, as people read it: YYYY-MM-DD HH:MM:SS.
    std::string when() const;
};

// The dated copies in `folder`, newest first; nothing else in it counts.
std::vector<datedcopy> dated_copies(const std::filesystem::path& folder);
// The name a new copy of `stamp` takes: the first that is free.
std::filesystem::path free_dated_name(const std::filesystem::path& folder, const std::string& stamp);
// Removes the oldest copies beyond `keep`, and returns them.
std::vector<std::filesystem::path> rotate_copies(const std::filesystem::path& folder, int keep,
                                                 diskio& io = diskio::system());

}  // namespace rentora
