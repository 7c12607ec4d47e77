#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shell/ports.h"
#include "store/store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace rentora::bench {

// One database of the bench: `films` films with three actors and one open
// rental each, and as many members as films.
struct benchdb {
    store& db;
    int films;
    int members;
};

// An action timed two ways: through the program's own code, and as the raw
// engine floor doing the same statements with the same opens.
struct action {
    std::string name;
    std::function<void(benchdb&, int run)> ours;
    std::function<void(benchdb&, int run)> floor;
    int runs = 200;
    bool grows = false;   // its result grows with the catalogue, so growth is not a goal
    bool writes = false;  // the file is put back as it was once the action's runs are done
    // Floors of the same work done the cheapest way the engine allows (one open
    // instead of several, a connection kept open), printed beside the first.
    std::vector<std::pair<std::string, std::function<void(benchdb&, int run)>>> physical{};
    // A line measured its own way (the views, start-up, backup): it prints itself.
    std::function<void(benchdb&)> custom{};
    // What the floor runs, printed with the line: the same statements on
    // connections kept open, the program's own statements replayed, or a copy.
    const char* floorkind = "kept-open";
    // Runs only when named on the command line.
    bool named = false;
};

// The ports a screen needs in the bench: the last message kept, a fixed
// date, and a folder picker that is never answered.
struct quietmsg : msgport {
    std::string last;
    void show(const std::string& text, icon) override { last = text; }
};
struct benchclock : clockport {
    std::string today() const override { return "2026-12-22"; }
    std::string moment() const override { return "2026-12-22T10:00:00"; }
    std::string shortdate(const std::string& iso) const override { return iso; }
};
struct nofolders : folderport {
    std::optional<std::string> pick(const std::string&) override { return std::nullopt; }
};

// A floor's connection to cd.mdb: keyed with the raw key as the program's are,
// opened once and kept open between runs (as the program keeps its own), one
// more for each taken at once. rawclose gives it back and checks that nothing
// is left pending on it.
sqlite3* rawopen(benchdb& b);
void rawclose(sqlite3* db);
// One of those kept for good, for a floor that never gives it back.
sqlite3* keptopen(benchdb& b);
// Closes them all: the file is about to be put back as it was.
void keptclose();
// Opens and closes cd.mdb for real, for a line whose work is the opening itself.
sqlite3* freshopen(benchdb& b);
void freshclose(sqlite3* db);
// Runs one statement on a raw connection, stepping through every row.
// A statement prepared with `texts` bound in order; a floor that cannot be
// prepared stops the bench, saying why.
sqlite3_stmt* rawprepare(sqlite3* db, const std::string& sql, const std::vector<std::string>& texts);
void rawexec(sqlite3* db, const std::string& sql, const std::vector<std::string>& texts = {});
// Prepares, binds and steps once, reading the row, as opening a cursor does.
// Gives the first column of that row (the rowid of a "select rowid, *"), if any.
std::string rawfirst(sqlite3* db, const std::string& sql, const std::vector<std::string>& texts = {});
// Steps through at most `rows` rows, reading every column; gives how many it read.
long rawrows(sqlite3* db, const std::string& sql, const std::vector<std::string>& texts, long rows);

// Each area adds its actions here; bench.cpp calls them all.
void data_actions(std::vector<action>& out);
void counter_actions(std::vector<action>& out);
void catalogue_actions(std::vector<action>& out);
void members_actions(std::vector<action>& out);
void admins_actions(std::vector<action>& out);
void basicdata_actions(std::vector<action>& out);
void reports_actions(std::vector<action>& out);
void find_actions(std::vector<action>& out);
void gui_actions(std::vector<action>& out);
void start_actions(std::vector<action>& out);
void livebackup_actions(std::vector<action>& out);
void peak_actions(std::vector<action>& out);

// The spread of a film over the catalogue for run `run`: films from the
// first to the last, never the same one twice in a row.
int spread(const benchdb& b, int run, int salt = 0);
// The import of an old Access file, timed once against reading it through libmdb.
void import_line(const std::filesystem::path& root);
// The shop's Access file of `films` films, with three actors, a rental and a
// member each, written once at `file` and reused.
void build_old(const std::filesystem::path& file, int films);

}  // namespace rentora::bench
