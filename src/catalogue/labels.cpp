// 打印条码: the labels of the film shown, or of every film in the grid.
#include <algorithm>
#include <stdexcept>

#include "catalogue/cdmdesk.h"
#include "data/dberror.h"
#include "labels/sources.h"
#include "store/store.h"

namespace rentora {

namespace {

// Lists at most ten codes so that the message stays short; with twelve refused, the first ten are
// followed by " 等 12 个".
std::string joined(const std::vector<labelitem>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size() && i < 10; ++i) out += (i > 0 ? "、" : "") + items[i].code;
    if (items.size() > 10) out += " 等 " + std::to_string(items.size()) + " 个";
    return out;
}

}  // namespace

// Gathers number and title pairs from the grid if it is showing, otherwise from the store for the
// film in the detail panel, and lays them out on the paper. Nothing is returned when there is
// nothing to print, the clerk declines or an error was shown, so a caller needs no message of its
// own for these.
std::optional<labelsheet> cdmdesk::labels_click() {
    std::vector<labelitem> items;
    try {
        // Read first, so that a failure here ends the click before the clerk is asked to confirm
        // anything.
        const labelpaper paper = readlabelpaper(ctx_.db.folder());
        if (form.MSHFlexGrid1.visible) {
            form.grid.findall();
            const auto& header = form.grid.header();
            // Columns are found by header name, not position; a missing name gives header.size(),
            // which the test below must catch before any cell is read.
            const auto column = [&](const char* name) {
                return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
            };
            const std::size_t number = column("影片编号"), title = column("影片名称");
            if (number < header.size() && title < header.size()) {
                for (std::size_t r = 0; r < form.grid.rows(); ++r) {
                    labelitem item{std::string(form.grid.cell(r, number)), {}};
                    item.caption = form.grid.cell(r, title);
                    // A film deleted since the search reads as empty cells.
                    if (!item.code.empty()) items.push_back(std::move(item));
                }
            }
            // Also reached when either column is missing from the header, since no row was read
            // then.
            if (items.empty()) {
                ctx_.msg.show("查询结果中没有可以打印条码的影片！！！", icon::information);
                return std::nullopt;
            }
            if (!ctx_.msg.ask("要打印查询结果中全部 " + std::to_string(items.size()) + " 部影片的条码吗？"))
                return std::nullopt;
        } else {
            const std::string number = form.number().text;
            std::vector<std::string> missing;
            // The film is looked up by number in the store, so a number typed but not yet saved
            // gives no label.
            if (!number.empty()) items = labelsof(ctx_.db, labelkind::films, {number}, missing);
            if (items.empty()) {
                ctx_.msg.show(
                    number.empty() ? "请先查询影片！！！" : "没有编号为 " + number + " 的影片，请先保存！！！",
                    icon::information);
                return std::nullopt;
            }
        }
        // Refused numbers do not stop the print: they are named to the clerk and the sheet goes on
        // with the others.
        labelsheet sheet = layoutlabels(paper, items);
        if (!sheet.refused.empty()) {
            ctx_.msg.show(
                "以下影片编号无法印成条码（只能用数字、英文字母和常用符号），已略过：" + joined(sheet.refused),
                icon::information);
        }
        // Without this, a sheet with no pages would go back to the caller as something to print.
        if (sheet.pages.empty()) return std::nullopt;
        return sheet;
    } catch (const dberror& e) {
        ctx_.msg.show(describe(e), icon::information);
    } catch (const std::runtime_error& e) {
        ctx_.msg.show(e.what(), icon::information);
    }
    return std::nullopt;
}

void cdmdesk::labelsfailed() { ctx_.msg.show("打印条码失败，无法启动打印机！！！", icon::information); }

}  // namespace rentora
