#pragma once

#include <string>
#include <vector>

#include "find/complete.h"

namespace rentora {

class dbconn;

// Find as you type with the data on the shop's server. The names themselves
// are searched through the server's own indexes (a range of the name index
// for the start, trigrams for a part); the initials of every reading live in
// tables of their own, which the server's triggers queue and the program fills
// in the transaction of each write, just before it commits.
std::vector<std::string> server_find_statements();
// The trigger function that queues a changed name and tells its transaction
// so; and whether the server's function does tell (a server made before it
// gets it at its next start).
std::string server_queue_function();
bool server_queue_flagged(dbconn& conn);
// The distinct directors and actors, counted by the server's triggers, and
// their initials; a server made before them gets them at its next start.
std::vector<std::string> server_people_statements();
// Counts the directors and actors again from the films and their actors.
void recount_people(dbconn& conn);
// Fills the initials of the names the caller's own transaction queued, and
// of no other: every write does this just before it commits, and counters
// writing at once never read or take each other's part of the queue.
void drain_own_names(dbconn& conn);
// A read of one value, asked just before a commit: the transaction's number
// when it queued a name, else Null. With it the commit goes in the same round
// trip, and drain_names_of, in a transaction of its own, fills just those.
std::string server_own_queue();
void drain_names_of(dbconn& conn, const std::string& transaction);
// Fills the initials of every name queued and not yet filled: those another
// program wrote straight into the server's tables too. At start and at a
// reindex; the caller holds the transaction.
void drain_name_queue(dbconn& conn);
// Queues every name again, with no initials kept, so that the next drain fills all.
void requeue_all_names(dbconn& conn);
// After rows went in with the triggers off: the directors and actors
// counted once, and every name's initials written again a page of rows at a
// time, without the queue. The caller owns the tables and holds the
// transaction.
void recount_and_refill(dbconn& conn);
std::vector<find::pick> server_pick(dbconn& conn, const std::string& column, const std::string& text);

}  // namespace rentora
