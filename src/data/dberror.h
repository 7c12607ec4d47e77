#pragma once

#include "base/dberror.h"

namespace rentora {

// The Chinese text that tells a shop owner what went wrong.
std::string describe(const dberror& e);
// The server undid the action whole for a clash of row locks with another
// counter's action: the same action tried again may go through.
inline bool lockclash(const dberror& e) { return e.what_kind() == dberror::kind::clash; }

}  // namespace rentora
