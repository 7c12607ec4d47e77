#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace rentora {

class store;

struct column {
    std::string name;
    bool number;  // whole number; otherwise text
};

struct table {
    std::string name;
    std::vector<column> columns;  // in table order
};

// The nine tables of cd.mdb, in a fixed order.
const std::vector<table>& schema_tables();
// The statements that make the tables and indexes of a new file, in order.
std::vector<std::string> schema_statements();
const table* find_table(const std::string& name);
// True when `name` is a column of `table`: the only way a name that the user
// typed may reach a query.
bool hascolumn(const std::string& table, const std::string& name);
bool isnumbercolumn(const std::string& table, const std::string& name);

// Creates cd.mdb with the nine tables and their indexes, keyed with the
// store's password. Fails if the file exists.
void create_database(store& s);

// True when the file opens with the store's password and holds the nine tables.
// `why` receives the reason otherwise.
bool check_database(const std::filesystem::path& file, const std::string& password, std::string* why);

}  // namespace rentora
