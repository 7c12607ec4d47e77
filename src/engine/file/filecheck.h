#pragma once

#include <string>
#include <vector>

namespace rentora {

class dbconn;
struct addition;

// True when the open file's schema holds the nine tables and nothing that the
// program itself does not create (no trigger, no view, no other table or index).
// Objects the program adds to an older file may be missing.
bool check_schema(dbconn& conn, std::string* why, bool* foreign = nullptr);
// What the engine's integrity check finds wrong with an open file. A search
// index that lags behind its names (another tool wrote them, and the next
// start catches up) is no damage and is not listed, nor is an index that a
// connection without the index's functions could not compare with its names.
std::vector<std::string> integrity_problems(dbconn& conn);
// The additions (data/tables.h) an older file lacks, read from its schema.
std::vector<const addition*> missing_additions(dbconn& conn);

}  // namespace rentora
