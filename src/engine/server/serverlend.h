#pragma once

#include <memory>

#include "data/dbconn.h"

namespace rentora {

class pgsession;

// A server session lent to one action as its connection. It goes back to the
// pool with nothing open on it: a transaction an action left (a read begun and
// never ended, say) would hold its locks, and the shop's lock, against every
// other counter until the session's next action.
std::shared_ptr<dbconn> lend(const std::shared_ptr<pgsession>& session);

}  // namespace rentora
