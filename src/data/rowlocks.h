#pragma once

#include <string>

namespace rentora {

class dbconn;

// The rows a counter action is about to read and change, locked on the server
// before it reads them, so that two counters working on one film take turns
// and each reads what the other stored. The order is always the film's rows,
// then its rentals. On the file they do nothing: its write transaction already
// has the file to itself.

// The films of one name, as the counter finds a film.
void lock_films_named(dbconn& conn, const std::string& name);
// The films of one number, as an undo finds a film.
void lock_films_numbered(dbconn& conn, const std::string& number);
// A customer's open rentals of a film.
void lock_rentals(dbconn& conn, const std::string& customer, const std::string& number);
// One line of the journal, which an undo answers.
void lock_journal_line(dbconn& conn, long long rowid);

}  // namespace rentora
