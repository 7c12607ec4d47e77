#pragma once

#include <filesystem>
#include <string>

#include "data/diskio.h"

namespace rentora {

class store;

// A file of the first release's encryption settings, rewritten in the
// current ones. The new file is built whole under a hidden name beside the
// old one and renamed over it, so that a cut at any moment leaves the one or
// the other; the old bytes stay beside it as cd.mdb.STAMP.bak (one only: a
// run cut off after keeping them is not given a second). The hidden copies
// of runs cut off before their end are removed first. Nothing is done to a
// file that is current, missing, or on a server. The dated name the old file
// went to, or an empty path.
std::filesystem::path migrate_legacy(store& s, diskio& io = diskio::system());

// True when the store's file carries the first release's encryption and the
// next upgrade_database migrates it: the start shows that work in a window.
bool needs_migration(store& s);

// The same for a file at any path opened with the store's password (a copy
// being checked): rewritten in place, no dated copy kept. True when it was
// legacy and is current now.
bool migrate_copy(store& s, const std::filesystem::path& file, diskio& io = diskio::system());

}  // namespace rentora
