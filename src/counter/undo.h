#pragma once

#include <optional>
#include <string>

#include "shell/session.h"

namespace rentora {

class dbconn;

// The kinds of the lines an undo writes: the kind it undoes after this.
inline constexpr const char* undoprefix = "撤销";

// One line of the journal, as an undo reads it.
struct journalline {
    long long rowid = 0;
    std::string when, kind, number, name, customer, admin;
    std::optional<std::string> charged, dateout;
};

// Undoing a counter action of today: a new journal line that reverses the one
// undone (the stock put back, the rental reopened or closed again, the amount
// taken off), written in one transaction with those effects. Nothing of the
// journal is ever changed or deleted, and 撤销记录 pairs the two lines. Only a
// senior may undo; an undo is itself not undone, and no line twice.
class undodesk {
public:
    explicit undodesk(context& ctx);

    // 撤销上一笔: today's newest line of this counter that is still to be
    // undone (an undo of it, and a line undone already, are passed over, so
    // that each click goes one action further back), once the senior agrees
    // to what it was. True when it was undone.
    bool last_click();
    // A line of the journal's report, by its rowid, the same way.
    bool line_click(long long rowid);

private:
    // The reason the line cannot be undone, or nothing; on the connection of
    // the transaction that is open.
    std::optional<std::string> refusal(const std::optional<journalline>& line);
    // The effects and the two new rows; false when the line cannot be
    // reversed after all. `outcome` is the text to show either way.
    bool reverse(const journalline& line, std::string& outcome);
    bool undo(long long rowid);

    context& ctx_;
};

// Marks journal line `line` as written by `counter` (session::counter), on
// the connection of the transaction that wrote it.
void claimline(dbconn& conn, long long line, const std::string& counter);
// The same for the line the connection's last insert made: no answer of the
// insert is waited for, so that a server sends both at once.
void claimlastline(dbconn& conn, const std::string& counter);
// The name of this counter: the machine and the account it runs under.
std::string thiscounter();

// How a line is told to the person asked whether to undo it.
std::string linetext(const journalline& line);

}  // namespace rentora
