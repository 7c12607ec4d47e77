#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "import/jetfile.h"

namespace rentora {

class store;
class diskio;

struct importoptions {
    std::filesystem::path source;  // the shop's Access file
    bool force = false;            // replace an existing cd.mdb, keeping it as a dated .bak
    bool renumber = false;         // give later duplicates of a film or member number new numbers
    bool skipbad = false;          // leave out rows that cannot be read, listing them, instead of stopping
    std::string codepage;          // Jet 3 text encoding; empty: from the file, else CP936
    std::string admin;             // a senior administrator to add, for a file that has none
    std::string adminpassword;     // its login and unlock password, stored only as hashes
    std::function<void(const std::string&)> progress;  // a line for each 10,000 rows of a big table
    diskio* io = nullptr;                              // the file-system calls; the real ones when null
};

// A film or member that got a new number.
struct renumbered {
    std::string table;
    std::size_t position;
    std::string name;
    std::string from, to;
    std::size_t followed = 0;   // actor and rental rows that moved with it
    std::size_t ambiguous = 0;  // rows of its old number that stay with the first one
};

struct tablecount {
    std::string table;
    std::size_t read = 0, written = 0;
    std::size_t stated = 0;  // the row count in the old table's definition
};

struct importreport {
    int version = 0;
    std::vector<tablecount> counts;  // the nine tables, in schema order
    std::vector<renumbered> renumbering;
    std::vector<badrow> skipped;
    std::size_t plainpasswords = 0;          // accounts whose passwords are still as typed
    std::size_t rounded = 0;                 // numbers with a fraction, kept as the nearest whole number
    bool addedprices = false;                // the old file had no 自定义 row, so one (0, 0) was added
    std::filesystem::path backup;            // where the replaced cd.mdb was kept, if one was replaced
    std::vector<std::string> left;           // tables and columns of the old file the new one has no place for
    std::vector<std::string> trimmedlevels;  // accounts whose level had blanks around it
    std::string addedadmin;                  // the senior administrator added with `admin`
    std::filesystem::path lockfile;          // Access's .ldb beside the old file: it may still be open
    // The summary, one line each, in Chinese.
    std::vector<std::string> lines() const;
};

// Reads the nine tables of the shop's Access file and builds the store's cd.mdb
// from them: under a temporary name, in one transaction, and renamed into place
// only when complete. Throws importerror, with nothing written, when the file
// cannot be read, when it holds duplicates and `renumber` is off, when rows are
// unreadable and `skipbad` is off, when no account is a senior administrator
// and `admin` names none to add, or when cd.mdb exists and `force` is off.
importreport import_jet(store& target, const importoptions& o);

}  // namespace rentora
