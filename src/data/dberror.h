#pragma once

#include "base/dberror.h"

namespace rentora {

// The Chinese text that tells a shop owner what went wrong.
std::string describe(const dberror& e);

}  // namespace rentora
