#pragma once

#include <functional>
#include <string>

namespace rentora {

class store;

// Copies every row of every table of `from` into `to`, in the order the rows
// were added, as one transaction of `to` that others see whole or not at all.
// `from` is read in one consistent read. With `replace` the tables of `to` are
// emptied first; without it they must be empty. Either side may be the file or
// the server. `progress` hears each table's name and its rows so far.
void copy_all_tables(store& from, store& to, bool replace,
                     const std::function<void(const std::string&, long long)>& progress = {});

// True when no table of the store holds a row (the 自定义 row of a new store aside).
bool holds_no_data(store& s);

}  // namespace rentora
