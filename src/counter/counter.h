#pragma once

#include <optional>
#include <string>

#include "shell/counterform.h"
#include "shell/session.h"

namespace rentora {

class dblink;

// The counter's three operations, told by the action label's caption.
enum class counterop { sale, rental, giveback };
// The operation a caption names; none for any other text.
std::optional<counterop> counterop_of(const std::string& caption);

// The counter's business on the main window: the film lookup, and the sale,
// rental or return that the action label's caption names.
class counterdesk {
public:
    // `link` is the main window's own link.
    counterdesk(context& ctx, counterform& form, dblink& link);

    void search_click();  // the search picture search(0)
    void label1_click();  // the action label Label1

private:
    // The three steps of the lookup; each one that fails is skipped.
    // False when no film has the name; `failure` then says why when the data
    // could not be reached at all.
    bool lookupfilm(std::string& failure);
    void lookupactors();
    void lookuprental();

    // Each operation runs as one transaction and gives the text to show.
    std::string sell();
    std::string rent();
    std::string giveback();

    // On the film row now current: true when its number is the one on screen.
    bool agrees() const;
    // True when a film has the number on screen.
    bool filmexists();
    // On the film row now current: stores 总数 changed by `delta`; false when
    // the stored value is no whole number.
    bool changestock(long long delta);

    context& ctx_;
    counterform& form_;
    dblink& link_;
};

}  // namespace rentora
