#pragma once

// The index's own statements, shared by the files that keep it (ddl.cpp
// says what it is made of, index.cpp builds and attaches it, catchup.cpp
// indexes what another tool queued).
// Not for use outside src/engine/file. Their statements go through the
// engine's own cursor (engine_cursor, fileengine.h), which raises dberror.

#include <sqlcipher/sqlite3.h>

#include <string>

#include "engine/file/index.h"

namespace rentora::find::detail {

// Raised when the initials table or the key forms change, so that older
// indexes are rebuilt at the next start.
// 2: the end mark after the last character; 3: directors and actors, and the
// initials' runs marked apart from the names'; 4: FTS5, one column of runs
// without positions, the initials' runs of digits the names' own; 5: each
// row's spellings kept beside it (<prefix>拼写), for the rule's check of a row found.
constexpr int index_version = 5;
constexpr int spellings = 16;

std::string text_arg(sqlite3_value* v);
// A row's runs out of the full-text index, read from its view: the runs of
// the name the index holds for it, and of no other. A row's initials (any
// name's: keys that are not there cost nothing), its whole name, and its
// name into the index. Each raises the engine's reason as a dberror.
void remove_runs(sqlite3* db, const subject& s, long long rowid);
void remove_initials(sqlite3* db, const subject& s, long long rowid, const std::string& name);
void remove_name(sqlite3* db, const subject& s, long long rowid, const std::string& name);
void add_name(sqlite3* db, const subject& s, long long rowid, const std::string& name);
// The statement of subject i's source view; `with_old` also reads the names
// held for the moment in 检索旧名.
std::string source_view(const subject& s, std::size_t i, bool with_old);
// The statement that makes a full-text table merge its segments as it grows.
std::string merging(const std::string& table);
// True when the file's index is of this version.
bool current(sqlite3* db);

}  // namespace rentora::find::detail
