#include "harness.h"

namespace rentora::bench {

void basicdata_actions(std::vector<action>&) {}

}  // namespace rentora::bench
