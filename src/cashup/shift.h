#pragma once

#include <optional>
#include <string>

#include <vector>

#include "shell/controls.h"
#include "shell/session.h"

namespace rentora {

class dbconn;

// The cash-up at a change of shift: what the journal says the leaving account
// took from its login to now, against the cash it counted in the drawer.
namespace cashup {

// The account's journal lines of one shift. Amounts are as the journal keeps
// them; an undo's amount is what it took off (negative).
struct figures {
    long long sales = 0, salesum = 0;
    long long rentals = 0, rentsum = 0;
    long long undos = 0, undosum = 0;
    // The net cash that should be in the drawer; nothing when a sum leaves
    // the range of a whole number.
    std::optional<long long> expected;
};
// The lines of `admin` from `from` to `to` (both YYYY-MM-DDTHH:MM:SS, both kept).
figures reckon(dbconn& conn, const std::string& admin, const std::string& counter, const std::string& from,
               const std::string& to);

// The screen the leaving account sees: its shift, then the cash it counted.
class cashupdesk {
public:
    explicit cashupdesk(context& ctx);

    control counted;  // 清点现金
    control note;     // 备注

    // Reads the shift up to now; false, after a message, when it cannot be read.
    bool load();
    // The shift as the screen shows it, one line each.
    const std::vector<std::string>& lines() const { return lines_; }
    // 确定: records the shift with both figures and their difference; true
    // when it is kept and the change of shift may go on.
    bool qd_click();

private:
    context& ctx_;
    std::string from_, to_;
    figures f_;
    std::vector<std::string> lines_;
};

}  // namespace cashup
}  // namespace rentora
