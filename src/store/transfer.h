#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace rentora {

class store;

// Copies every row of every table of `from` into `to`, in the order the rows
// were added, as one transaction of `to` that others see whole or not at all.
// `from` is read in one consistent read; the tables of `to` are emptied first.
// Either side may be the file or the server. `progress` hears each table's
// name and its rows so far.
void copy_all_tables(store& from, store& to, const std::function<void(const std::string&, long long)>& progress = {});

class dbconn;

// The rows of every table that `reader` sees, in rowid order, in place of the
// rows `writer` has; both are inside the caller's transactions. `progress`
// hears each table's name and its rows so far.
void copy_rows(dbconn& reader, dbconn& writer, const std::function<void(const std::string&, long long)>& progress = {});

// A new file at `file`, with the password given, holding what `from` holds at
// one moment; complete or not there at all.
void snapshot_to_file(store& from, const std::filesystem::path& file, const std::string& password,
                      const std::function<void(const std::string&, long long)>& progress = {});

// How many rows all the tables hold, for a progress bar.
long long count_rows(store& s);

// True when no table of the store holds a row (the 自定义 row of a new store aside).
bool holds_no_data(store& s);

}  // namespace rentora
