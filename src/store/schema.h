#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "data/dbconn.h"
#include "data/diskio.h"
#include "data/tables.h"
#include "engine/file/filecheck.h"
#include "store/upgrade.h"

namespace rentora {

class store;
class dbconn;

// Creates cd.mdb with all the tables and their indexes, keyed with the
// store's password. Fails if the file exists.
void create_database(store& s);
// The same at any path, readable by its owner only; `fill` adds rows in the
// same transaction, so that the file is complete or not there at all.
void build_database(const std::filesystem::path& path, const std::string& password,
                    const std::function<void(dbconn&)>& fill);

// True when a file at any path opens with the store's password, passes
// check_schema and the engine's integrity check. `why` receives the reason otherwise.
bool check_file(store& keys, const std::filesystem::path& file, std::string* why);
bool check_database(const std::filesystem::path& file, const std::string& password, std::string* why);

}  // namespace rentora
