#pragma once

namespace rentora {

class store;

// Fills the search index of names again from the films and members, in one
// transaction; creates it in an older file that has none.
void reindex(store& s);

// At start-up: rebuilds the index when a write reached the file without it
// (another tool wrote the file). One row read when it is current. True when
// it rebuilt.
bool refresh_search_index(store& s);

}  // namespace rentora
