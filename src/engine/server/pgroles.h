#pragma once

#include <string>
#include <vector>

namespace rentora {

class dbconn;

// The server's two kinds of login. The owner (who runs init --server and
// migrate) owns the tables; each counter's rentora.ini names a counter role,
// which may read and change the shop's rows but never alter a table, and may
// only add to the journals: a line once kept stays as it is.

// The tables a counter may add to but never change or delete from. A new
// table of that kind is added here; every other table of the schema gets the
// counter's full row rights from grant_counter_role().
const std::vector<std::string>& append_only_tables();

// A name fit for a counter role: lower-case Latin letters, digits and _,
// starting with a letter, at most 63 characters.
bool counter_role_name(const std::string& name);

// The statements that give the role what the counter's own statements need on
// the tables of the current schema, and on those the owner adds later: run by
// the owner after the tables exist, and again after an upgrade made new ones
// (harmless when run twice). They make the role when it is missing, with no
// password (the password is set apart, see set_counter_password()).
std::vector<std::string> counter_role_statements(const std::string& role);

// Gives the role its rights (see counter_role_statements()), on the owner's connection.
void grant_counter_role(dbconn& owner, const std::string& role);

// Sets the role's password, sent hashed by the server's own rule so that it
// appears in no statement text or log.
void set_counter_password(dbconn& owner, const std::string& role, const std::string& password);

// The trigger that refuses a change or deletion of a journal line by anyone but
// the table's owner, whatever rights were granted: part of the schema.
std::vector<std::string> append_only_statements();
std::vector<std::string> append_only_statements(const std::vector<std::string>& tables);
// The append-only tables of the current schema that lack the trigger yet.
std::vector<std::string> missing_append_only(dbconn& conn);

}  // namespace rentora
