#pragma once

namespace rentora {

class store;

// Fills the search index of names again from the films and members, in one
// transaction; creates it in an older file that has none.
void reindex(store& s);

// At start-up: builds the index again when another tool wrote names (the
// file's own triggers queued them), or when the file has none or an older
// one. One row read when it is current. True when it rebuilt.
bool refresh_search_index(store& s);

}  // namespace rentora

#include <string>
#include <vector>

#include "find/complete.h"

namespace rentora {

// The pick list of names for text typed into a field that searches `column`:
// 影片名称 (films), 客户姓名 (members), 名字 (administrators), 导演 or 演员.
// Nothing for any other column or for empty text.
std::vector<find::pick> pick_names(store& s, const std::string& column, const std::string& text);

// A pick list met an engine error reading the names: on a file the index is
// marked to be built again at the next start. Gives what to tell the user,
// the first time in the store's life only; empty after that.
std::string pick_failed(store& s);

}  // namespace rentora
