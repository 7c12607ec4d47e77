#pragma once

#include <string>

#include "base/dberror.h"
#include "shell/controls.h"
#include "shell/session.h"
#include "stocktake/count.h"

namespace rentora {

// The logic of the screen [ 盘点 ]: a scanner's code and Enter add one disc,
// the list says what was found against what should be there.
class stocktakedesk {
public:
    explicit stocktakedesk(context& ctx);

    control code;                // 影片编号: a scanner types the code and Enter
    bool uncountedzero = false;  // 未清点的影片视为 0
    control status;              // one line: the open count, the last scan

    static constexpr const char* headings[7] = {
        "影片编号", "影片名称", "应有", "已清点", "差异", "出租中", "盘点开始后的变动（应有）"};
    // The list drawn from what was read last: one row per film, cells in the
    // order of the headings; and the codes no film has.
    std::vector<std::vector<std::string>> rows() const;
    std::vector<std::string> unknownrows() const;
    const stocktake::state& count() const { return state_; }
    // What the last handler changed of the film list: the whole list, or at
    // most the row changedrow() (-1: none).
    bool relisted() const { return relisted_; }
    int changedrow() const { return changed_; }
    // One row of rows(), for a view that draws the rows it shows.
    std::vector<std::string> row(std::size_t i) const;

    // Reads the count again, the whole list (a sale at another counter changes 应有).
    void load();
    // 开始盘点: begins a count, or resumes the open one.
    void start_click();
    // Enter in the code field: one disc of that film; the field empties for the next.
    void code_enter();
    // 减一: takes back the newest scan of the code in the field, or else of the last code scanned.
    void minus_click();
    // 放弃盘点: asked first; drops the count and its scans.
    void abandon_click();
    // 按盘点结果调整库存: for seniors, asked first.
    void adjust_click();

private:
    void failed(const char* what, const dberror& e);
    // After a scan or a take-back of `code`: that film's row read again, or
    // the unknown code's number of scans; the whole list when the film was not on it.
    void reread(const std::string& code, long long delta);

    context& ctx_;
    stocktake::state state_;
    std::string last_;  // the code scanned last at this screen
    bool relisted_ = true;
    int changed_ = -1;
};

}  // namespace rentora
