#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "reports/reports.h"
#include "shell/controls.h"
#include "shell/session.h"

namespace rentora {

// The logic of the reports screen: which report, for which period, and the
// rows read so far.
class reportsdesk {
public:
    explicit reportsdesk(context& ctx);

    static constexpr std::array<reportkind, 7> kinds = {reportkind::out,   reportkind::takings, reportkind::top,
                                                        reportkind::stock, reportkind::lines,   reportkind::stocktake,
                                                        reportkind::shifts};
    static constexpr std::array<const char*, 3> periods = {"今天", "本月", "起止日期"};

    listcontrol report;   // one of kinds, by reportname()
    listcontrol range;    // one of periods
    control from, to;     // YYYY-MM-DD; typed only for 起止日期
    control days{"7"};    // discs out longer than this stand out
    control atmost{"2"};  // low stock: 总数 at most this

    // A period chosen: today and this month fill in their dates.
    void range_click();
    // Shows the chosen report with its first rows. False, after a message,
    // when the options cannot be used or the file cannot be read; the report
    // shown before stays.
    bool show_click();

    bool shown() const { return shown_; }
    const reportsheet& sheet() const { return sheet_; }
    const reportoptions& options() const { return options_; }
    // Reads up to `n` more rows onto the sheet; gives how many came. `before`
    // hears how many are about to be added, before they are.
    std::size_t fetchmore(std::size_t n, const std::function<void(std::size_t)>& before = {});
    // Saves the report shown as CSV; false, after a message, when it cannot.
    // A file of that name is replaced only when the user agrees.
    bool savecsv(const std::string& file);
    // Saves the report shown as a PDF that `print` writes into the temporary
    // file it is given, with the same question and the same care as the CSV.
    bool savepdf(const std::string& file, const std::function<bool(const std::string& temp)>& print);
    // The file name a save offers: title and date, e.g. 出借中的光盘-2026-12-25.csv.
    std::string proposed(const std::string& suffix) const;
    // The journal line on row `row` of the report shown, to be undone; after
    // a message nothing, when the report is not 交易明细 or no line is chosen.
    std::optional<long long> chosenline(int row);
    // Tells the user that a printout or a PDF could not be made.
    void printfailed(const std::string& why);

    store& db() { return ctx_.db; }

    // The session's account is a senior still; says so when it is not. Every
    // way out of the screen (show, CSV, print, PDF) asks first.
    bool allowed();

private:
    // Whether the file may be written: nothing has its name, or a regular
    // file has it and the user agrees to replace it (`replace` then says so).
    // Anything else there is refused with a message, unasked.
    bool mayreplace(const std::string& file, bool& replace);

    context& ctx_;
    reportsheet sheet_;
    reportoptions options_;
    bool shown_ = false;
};

}  // namespace rentora
