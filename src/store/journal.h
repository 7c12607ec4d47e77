#pragma once

#include <string>

#include "data/dbconn.h"

namespace rentora {

class store;

// One line a counter action adds to the journal (交易记录), and the counter
// that wrote it (柜台记录, session::counter).
struct journalentry {
    std::string moment, kind, number, name, customer;
    dbvalue amount;
    std::string admin;
    dbvalue dateout;
    std::string counter;
};

// Writes the line in the store's open transaction, beside the action's own
// writes through its links, so that it is kept exactly when they are; gives
// the line's rowid. Outside a transaction it writes nothing and throws.
long long writejournal(store& s, const journalentry& line);

}  // namespace rentora
