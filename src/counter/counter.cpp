#include "counter/counter.h"

namespace rentora {

counterdesk::counterdesk(context& ctx, counterform& form, dblink& link) : ctx_(ctx), form_(form), link_(link) {}

void counterdesk::search_click() {}

void counterdesk::label1_click() {}

}  // namespace rentora
