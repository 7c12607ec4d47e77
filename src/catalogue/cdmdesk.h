#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/cdmform.h"
#include "catalogue/filmfields.h"
#include "data/filmrecord.h"
#include "labels/sheet.h"
#include "shell/ports.h"
#include "shell/session.h"

namespace rentora {

class dblink;

// The tabs of TabStrip1 and the curop value of each one's mode. The query tab's
// caption differs from its curop; modes are always told by curop.
inline constexpr std::array<const char*, 4> cdm_tabs = {"查询光盘", "添加光盘", "修改光盘", "删除光盘"};
inline constexpr std::array<const char*, 4> cdm_modes = {"光盘查询", "添加光盘", "修改光盘", "删除光盘"};

// The four modes, in the order of the tabs. curop carries one between the
// screens as its text; the catalogue reads it once, here, and then asks the mode.
enum class cdmmode { query, add, modify, remove };
// The mode a curop names; none for any other text.
std::optional<cdmmode> cdmmode_of(const std::string& curop);
inline const char* curop_of(cdmmode mode) { return cdm_modes[static_cast<std::size_t>(mode)]; }

// The logic of the catalogue screen `cdm`: its four modes, the actor list and
// input rules, the search and result grid, the commit, and the grid's actions.
// It works on `form`; the view copies widget text in before each handler and
// shows `form` afterwards.
class cdmdesk {
public:
    explicit cdmdesk(context& ctx);
    ~cdmdesk();
    cdmdesk(const cdmdesk&) = delete;
    cdmdesk& operator=(const cdmdesk&) = delete;

    cdmform form;

    // --- modes (cdmdesk.cpp)
    void load();             // the opening, by curop
    void tabclick(int tab);  // selecting a tab of TabStrip1; the selected one runs nothing
    // Control names in focus order.
    std::vector<std::string> focusorder() const;

    // --- actor list and keys (actors.cpp)
    void combo1_keydown(int key);                    // Enter (13) appends the edit line
    void combo1_click(int index);                    // an entry of Combo1 was chosen
    void dele_click();                               // "删除指定的演员"
    bool txtinfo_keypress(int index, char32_t key);  // false: the key is refused
    void grid_click(int row, int col, int endrow);   // any cell, the header row included

    // --- search (search.cpp)
    void search_click();

    // --- commit (commit.cpp)
    void qd_click();

    // --- grid actions (gridactions.cpp)
    void modicd_click();  // "修改光盘"
    void delecd_click();  // "册除光盘"

    // --- labels (labels.cpp)
    // "打印条码": the labels of the film shown, or of every film of the grid
    // once the clerk agrees; nothing when there is nothing to print.
    std::optional<labelsheet> labels_click();
    void labelsfailed();  // the printer took none of them

    dblink& link();

private:
    struct outcome {
        std::string text;  // nothing to show when empty
        icon kind = icon::information;
    };

    void configure(int tab);
    void loadlists();
    void loadprices();
    void searchstep();
    bool findfilm(const filmquery& q);
    void readactors(listcontrol& list);
    bool fillgrid(const filmquery& q, bool evenempty);
    void show(const outcome& o);
    filmrecord record() const;
    outcome checknumbers(bool add) const;
    outcome commitadd();
    outcome commitmodify();
    outcome commitdelete();
    bool griddelete(const std::string& number);

    context& ctx_;
    std::unique_ptr<dblink> link_;
    std::optional<filmquery> gridquery_;  // the search that last filled the grid
};

}  // namespace rentora
