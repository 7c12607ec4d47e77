#pragma once

#include <string>

#include "data/diskio.h"

namespace rentora {

class store;

// Creates cd.mdb with its nine tables, the one 自定义 row and a first senior
// administrator, whose unlock password starts equal to the login password.
void init_database(store& s, const std::string& admin, const std::string& password, diskio& io = diskio::system());

struct demosize {
    int films = 40;  // each with three actors and one open rental
    int members = 20;
};

// Adds demo films, actors, rentals and members, and the basic-data lists when
// they are empty. Film i is numbered demo_number(i) and named demo_name(i); i
// starts after the largest demo number already there (at 1 in a new file), and
// the members after the largest member number.
void fill_demo(store& s, const demosize& size);

std::string demo_number(int i);
std::string demo_name(int i);
std::string demo_member(int i);
// The directors repeat every this many films, so a search by director finds films/this_many.
constexpr int demo_directors = 100;
// A demo person: film i's director is demo_person(i % demo_directors), its
// actors demo_person(1000 + 3i), + 1 and + 2.
std::string demo_person(int i);

}  // namespace rentora
