#include "harness.h"

namespace rentora::bench {

void members_actions(std::vector<action>&) {}

}  // namespace rentora::bench
