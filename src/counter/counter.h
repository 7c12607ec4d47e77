#pragma once

#include "counter/counterform.h"
#include "shell/session.h"

namespace rentora {

class dblink;

// The counter's business on the main window: the film lookup, and the sale,
// rental or return that the action label's caption names.
class counterdesk {
public:
    // `link` is the main window's own link.
    counterdesk(context& ctx, counterform& form, dblink& link);

    void search_click();  // the search picture search(0)
    void label1_click();  // the action label Label1

private:
    context& ctx_;
    counterform& form_;
    dblink& link_;
};

}  // namespace rentora
