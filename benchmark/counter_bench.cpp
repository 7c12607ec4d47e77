#include "harness.h"

namespace rentora::bench {

void counter_actions(std::vector<action>&) {}

}  // namespace rentora::bench
