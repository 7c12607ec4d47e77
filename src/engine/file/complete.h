#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "find/complete.h"

struct sqlite3;

// The file's pick lists: its index of names read through the engine's own
// handle, ranked by find::rank_of.
namespace rentora::find {

// The films and members whose name matches `text`, best rank first, at most
// `limit`, from the search index. Nothing for empty text.
std::vector<pick> complete_films(sqlite3* db, std::string_view text, int limit = pick_limit);
std::vector<pick> complete_members(sqlite3* db, std::string_view text, int limit = pick_limit);
// Administrators are a handful of rows, ranked as they are read.
std::vector<pick> complete_admins(sqlite3* db, std::string_view text, int limit = pick_limit);
// Directors and actors, ranked as films are, each distinct name once.
std::vector<pick> complete_people(sqlite3* db, const std::string& column, std::string_view text,
                                  int limit = pick_limit);

}  // namespace rentora::find
