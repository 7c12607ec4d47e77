#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "autobackup/state.h"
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
// Removes the oldest copies in `folder` beyond `keep`, and returns them. Only
// the copies the automatic backup made count, oldest first as `made` records
// them (a name says when a clock thought it was, which a clock set ahead, or
// another machine's, makes a lie), and only while each is still the file it
// was: a file planted under a dated name, or a copy changed since, is never
// touched. `justmade` is never removed. Entries of this folder whose file is
// gone or no longer the same leave `made`.
std::vector<std::filesystem::path> rotate_copies(const std::filesystem::path& folder, int keep,
                                                 std::vector<madecopy>& made,
                                                 const std::filesystem::path& justmade = {},
                                                 diskio& io = diskio::system());

}  // namespace rentora
