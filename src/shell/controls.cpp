/*
 * Tests a typed character against the ASCII digits alone; full-width digits fail.
 */
#include "shell/controls.h"

namespace rentora {

bool isdigitkey(char32_t key) { return key >= U'0' && key <= U'9'; }

}  // namespace rentora
