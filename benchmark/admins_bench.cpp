#include "harness.h"

namespace rentora::bench {

void admins_actions(std::vector<action>&) {}

}  // namespace rentora::bench
