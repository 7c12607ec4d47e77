#pragma once

#include <optional>
#include <string>

#include "shell/counterform.h"
#include "shell/session.h"

namespace rentora {

class dblink;

// What a scanner typed as a disc's or a card's code: without the blanks,
// tabs and line ends around it, its full-width letters, digits and signs as
// their ASCII ones.
std::string scannedcode(const std::string& typed);

// The counter's three operations, told by the action label's caption.
enum class counterop { sale, rental, giveback };
// The operation a caption names; none for any other text.
std::optional<counterop> counterop_of(const std::string& caption);

// What a sale, rental or return that was kept did, as its journal line says,
// for the slip the counter may print of it.
struct counterdone {
    std::string action;  // 销售, 出租 or 归还
    std::string moment;  // YYYY-MM-DDTHH:MM:SS, local
    std::string admin;
    std::string number;                  // 影片编号
    std::string film;                    // 影片名称
    std::string member;                  // 客户姓名
    std::optional<long long> price;      // nothing when the film has no price
    std::optional<std::string> dateout;  // the day the disc was lent: today for a rental
};

// The counter's business on the main window: the film lookup, and the sale,
// rental or return that the action label's caption names.
class counterdesk {
public:
    // `link` is the main window's own link.
    counterdesk(context& ctx, counterform& form, dblink& link);

    void search_click();  // the search picture search(0)
    void label1_click();  // the action label Label1
    // What the last click of Label1 did; nothing when it kept no action.
    const std::optional<counterdone>& lastdone() const { return done_; }

    // Enter in 输入影片名称, as a scanner ends a disc's code: the lookup of the
    // search picture, and when no film has the text for its name but one has
    // it (or its scannedcode) for its number, that film, whose name then
    // fills the field.
    void txtselect0_enter();
    // Enter in 输入客户姓名: a member's 客户号 (from a member card) that is no
    // member's name becomes that member's name. True when the text is to be
    // checked as 判断是否为会员 does, on the member screen.
    bool txtselect1_enter();
    // 撤销上一笔: today's newest line of the journal undone, for a senior.
    void undo_click();

private:
    // The three steps of the lookup; each one that fails is skipped.
    // False when no film has the name (or the `number`, when given); `failure`
    // then says why when the data could not be reached at all.
    bool lookupfilm(std::string& failure, const std::string* number = nullptr);
    void lookupactors();
    void lookuprental();

    // Each operation runs as one transaction and gives the text to show.
    std::string sell();
    std::string rent();
    std::string giveback();

    // How the film of an action was found: the film of the name in the field
    // and the number the lookup showed; the one film of that name; several
    // films of the name, none of them with that number; no film of the name.
    enum class filmfound { shown, byname, several, none };
    // Opens the link on the film the action is for, as found; on no row when
    // it finds several or none.
    filmfound openshown();
    // True when a film has the number on screen.
    bool filmexists();
    // On the film row now current: stores 总数 changed by `delta`; false when
    // the stored value is no whole number.
    bool changestock(long long delta);

    context& ctx_;
    counterform& form_;
    dblink& link_;
    std::optional<counterdone> done_;
};

}  // namespace rentora
