#pragma once

// The names a pick list shows, in its order, for comparing with what a test expects.
#include <string>
#include <vector>

#include "find/complete.h"

namespace rentora::testing {

inline std::vector<std::string> names(const std::vector<find::pick>& picks) {
    std::vector<std::string> out;
    for (const auto& p : picks) out.push_back(p.name);
    return out;
}

}  // namespace rentora::testing
