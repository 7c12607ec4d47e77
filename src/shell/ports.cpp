/*
 * Supplies the default stamp, such as 20240305-140709, from local time.
 */
#include "shell/ports.h"

namespace rentora {

std::string clockport::stamp() const { return localtime_text("%Y%m%d-%H%M%S"); }

}  // namespace rentora
