#pragma once

#include <string>

struct pg_conn;
struct pg_result;

namespace rentora {

// The server's code of a failure (SQLSTATE), empty when there is none.
std::string pg_sqlstate(pg_result* res);
// A failure of the server's, as the dberror kind the logic tells apart; the
// result is cleared.
[[noreturn]] void raise_pg(pg_conn* conn, pg_result* res, const std::string& context);

}  // namespace rentora
