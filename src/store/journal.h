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
// writes through its links, so that it is kept exactly when they are. No
// answer of it is waited for: a server sends the line and its counter with
// the action's next statement. Outside a transaction it writes nothing and throws.
void writejournal(store& s, const journalentry& line);
// The same, giving the line's rowid: for a line another row names (an undo's
// pair in 撤销记录).
long long writejournal_numbered(store& s, const journalentry& line);

}  // namespace rentora
