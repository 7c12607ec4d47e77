#include "harness.h"

namespace rentora::bench {

void catalogue_actions(std::vector<action>&) {}

}  // namespace rentora::bench
