#pragma once

#include <functional>
#include <string>
#include <vector>

#include "data/nameindex.h"

struct sqlite3;

namespace rentora::find {

// The tables, views and triggers of the index in a file, for a new file and
// for an older one that has none yet. The file's own triggers only queue the
// names written, in plain SQL, so that another tool writing the file keeps
// working and leaves the index visibly behind.
const std::vector<std::string>& index_ddl();
// What the previous version of the index made, as a file made then still
// holds it until its next start: a copy of such a file is the shop's own.
const std::vector<std::string>& older_index_ddl();

// Sets up a connection: the key functions and the temporary trigger that
// indexes each queued film and member name in the same statement, and so the
// same transaction, as its write. Does nothing on a file without the index.
void attach(sqlite3* db);

// Takes the functions the index's views call off a connection that is about
// to be checked and closed: the engine's integrity check then skips comparing
// every full-text index with its names, which costs as much as building it.
void detach(sqlite3* db);

bool has_index(sqlite3* db);
// Leaves the names written from now on in the queue, for a rebuild to index
// all at once; the rebuild sets the connection up again. The caller holds
// the transaction.
void pause(sqlite3* db);
// True when a write is queued that no connection of the program indexed
// (another tool wrote the file), or the index is missing or from another
// initials table. One row read.
bool stale(sqlite3* db);
// Drops every object of the index a file holds (its full-text tables with
// their own tables, views, lists and triggers), whatever it brought with it,
// without reading any of their rows. The caller holds the transaction.
void drop_index(sqlite3* db);
// Creates the index if the file has none and fills it again from the tables.
// The caller holds the transaction.
void rebuild(sqlite3* db, const rebuildprogress& progress = {});

// What the start has to do for the index of this file (data/nameindex.h).
indexneed need(sqlite3* db);
// Indexes the names the file's triggers queued, oldest first, and empties the
// queue: time in proportion to the queue, not to the tables. How many queued
// writes it indexed; `progress` is told every few hundred rows, and once of
// the queued rows of no subject, which are dropped unindexed. The caller
// holds the transaction.
long catch_up(sqlite3* db, const rebuildprogress& progress = {});

}  // namespace rentora::find
