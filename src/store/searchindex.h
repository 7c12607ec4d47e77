#pragma once

#include <string>
#include <vector>

#include "data/nameindex.h"
#include "find/complete.h"

namespace rentora {

class store;

// Fills the search index of names again from the films and members, in one
// transaction; creates it in an older file that has none.
void reindex(store& s, const find::rebuildprogress& progress = {});

// What a start did to the index: how many queued writes of another tool it
// indexed, and whether it built the whole index instead.
struct indexrefresh {
    long caught_up = 0;
    bool rebuilt = false;
};

// What the start's refresh will do: a rebuild may take minutes on a large
// file, and is shown; a catch-up costs in proportion to the names queued.
find::indexneed search_index_need(store& s);

// At start-up: indexes the names another tool wrote (the file's own triggers
// queued them), in one transaction; builds the index again only when the
// file has none, an older one, or a queue longer than a rebuild. One row read
// when it is current. True when it rebuilt; `what` receives what it did.
bool refresh_search_index(store& s, indexrefresh* what = nullptr, const find::rebuildprogress& progress = {});

// The pick list of names for text typed into a field that searches `column`:
// 影片名称 (films), 客户姓名 (members), 名字 (administrators), 导演 or 演员.
// Nothing for any other column or for empty text.
std::vector<find::pick> pick_names(store& s, const std::string& column, const std::string& text);

// A pick list met an engine error reading the names: on a file the index is
// marked to be built again at the next start. Gives what to tell the user,
// the first time in the store's life only; empty after that.
std::string pick_failed(store& s);

}  // namespace rentora
