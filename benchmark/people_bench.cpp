/*
 * Adds nothing to the bench: the list passed in stays unchanged.
 */
#include "harness.h"

namespace rentora::bench {

void people_actions(std::vector<action>&) {}

}  // namespace rentora::bench
