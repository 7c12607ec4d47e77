#include "data/dblink.h"

namespace rentora {

void dblink::add(const std::string&, const filmrecord&) {}

void dblink::modi(const std::string&, const filmrecord&) {}

}  // namespace rentora
