/*
 * Turns the label settings into a paper description, then places barcode labels on pages of that
 * paper, in millimetres from the page's top left corner. readlabelpaper checks the settings and
 * hands them to a4 or roll, which work out the size of one label. layoutlabels takes that paper
 * and a list of items, has code128 make the bars, and fills the pages row by row. Items that
 * cannot be printed legibly go into a separate list, so callers should look at both results.
 * Nothing is drawn here.
 */
#include "labels/sheet.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "data/settings.h"

namespace rentora {

namespace {

constexpr double quiet = 10;        // modules of white either side of the bars, which scanners need
constexpr double widest = 0.5;      // mm: a module wider than this makes a code longer than it need be
constexpr double narrowest = 0.19;  // mm: the finest module that a shop's scanner reads off paper

// Bounds are inclusive, and the message shows them cut to whole numbers, so pass whole bounds.
double number(const std::string& key, const std::string& value, double low, double high) {
    double n = 0;
    const auto [at, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // The parse has to reach the end of the value, so "5mm" is refused although it starts with a
    // number; from_chars skips no leading blanks either.
    if (ec != std::errc() || at != value.data() + value.size() || n < low || n > high) {
        throw std::runtime_error("rentora.ini 的 [labels] 一节中 " + key + "=" + value + " 不是 " +
                                 std::to_string(static_cast<int>(low)) + " 到 " +
                                 std::to_string(static_cast<int>(high)) + " 之间的数");
    }
    return n;
}

}  // namespace

labelpaper labelpaper::a4(int columns, int rows, double margin, double gap) {
    labelpaper p;
    p.columns = columns;
    p.rows = rows;
    p.margin = margin;
    p.gap = gap;
    // What is left after both margins and the inner gaps is shared out: by default (210 - 10 - 4)
    // / 3 = 65.33 mm wide and (297 - 10 - 14) / 8 = 34.125 mm high. Large margins can push this
    // below zero; readlabelpaper catches that.
    p.labelwidth = (p.pagewidth - 2 * margin - (columns - 1) * gap) / columns;
    p.labelheight = (p.pageheight - 2 * margin - (rows - 1) * gap) / rows;
    return p;
}

labelpaper labelpaper::roll(double width, double height) {
    labelpaper p;
    p.sheet = false;
    // One label per page with no margin or gap lets layoutlabels treat a roll like a sheet: each
    // label starts a new page at its corner.
    p.columns = p.rows = 1;
    p.margin = p.gap = 0;
    p.pagewidth = p.labelwidth = width;
    p.pageheight = p.labelheight = height;
    return p;
}

labelpaper readlabelpaper(const std::filesystem::path& folder) {
    const auto entries = read_section(folder, "labels");
    std::string paper = "A4";
    double columns = 3, rows = 8, margin = 5, gap = 2, width = 50, height = 30;
    // Without a section the defaults above stand. Unknown keys are ignored, and a repeated key
    // takes its last value.
    for (const auto& [key, value] : entries.value_or(std::vector<std::pair<std::string, std::string>>{})) {
        if (key == "paper")
            paper = value;
        else if (key == "columns")
            columns = number(key, value, 1, 20);
        else if (key == "rows")
            rows = number(key, value, 1, 40);
        else if (key == "margin")
            margin = number(key, value, 0, 50);
        else if (key == "gap")
            gap = number(key, value, 0, 50);
        else if (key == "width")
            width = number(key, value, 20, 300);
        else if (key == "height")
            height = number(key, value, 10, 300);
    }
    labelpaper p;
    if (paper == "A4" || paper == "a4") {
        // The casts drop fractions, so columns=2.9 gives 2; the lower bound of 1 keeps the
        // divisors in a4 above zero.
        p = labelpaper::a4(static_cast<int>(columns), static_cast<int>(rows), margin, gap);
    } else if (paper == "roll") {
        p = labelpaper::roll(width, height);
    } else {
        throw std::runtime_error("rentora.ini 的 [labels] 一节中 paper=" + paper + " 不是 A4 或 roll");
    }
    // Values that pass one by one can still fail together: 20 columns with the default margin and
    // gap leave (210 - 10 - 38) / 20 = 8.1 mm.
    if (p.labelwidth < 20 || p.labelheight < 10) {
        throw std::runtime_error("rentora.ini 的 [labels] 一节所设的标签太小（" + std::to_string(int(p.labelwidth)) +
                                 " × " + std::to_string(int(p.labelheight)) + " 毫米），印不下条码");
    }
    return p;
}

std::size_t labelsheet::count() const {
    std::size_t n = 0;
    for (const auto& p : pages) n += p.labels.size();
    return n;
}

labelsheet layoutlabels(const labelpaper& paper, const std::vector<labelitem>& items) {
    labelsheet out;
    out.pagewidth = paper.pagewidth;
    out.pageheight = paper.pageheight;
    const std::size_t perpage = static_cast<std::size_t>(paper.columns) * static_cast<std::size_t>(paper.rows);
    const double pad = std::min(paper.labelwidth, paper.labelheight) * 0.06;
    for (const auto& item : items) {
        auto bars = code128(item.code);
        const double inner = paper.labelwidth - 2 * pad;
        // The module is as wide as the label allows, up to what reads well.
        const double module = bars ? std::min(widest, inner / (bars->modules + 2 * quiet)) : 0;
        // Refuses codes that code128 cannot make and codes too long for this label. On a 20 × 10
        // mm label inner is 18.8 mm, so 90 modules plus 20 quiet ones get 0.17 mm each and are
        // refused; the default A4 label would allow 0.557, capped at 0.5.
        if (!bars || module < narrowest) {
            out.refused.push_back(item);
            continue;
        }
        // A page is opened only once a label is sure to go on it, so refused items leave neither
        // holes nor blank pages.
        if (out.pages.empty() || out.pages.back().labels.size() == perpage) out.pages.emplace_back();
        const std::size_t at = out.pages.back().labels.size();
        // With three columns, the label at index 7 lands in column 1, row 2, both counted from
        // zero.
        const auto column = static_cast<double>(at % static_cast<std::size_t>(paper.columns));
        const auto row = static_cast<double>(at / static_cast<std::size_t>(paper.columns));
        placedlabel l;
        l.box = {paper.margin + column * (paper.labelwidth + paper.gap),
                 paper.margin + row * (paper.labelheight + paper.gap), paper.labelwidth, paper.labelheight};
        // Bars over the upper half and more, the number in small type under
        // them, the name below in the rest.
        const double inside = paper.labelheight - 2 * pad;
        const double barsw = bars->modules * module;
        // Centring leaves at least the quiet zone on both sides, because module was computed with
        // those 20 modules included. The three height shares, 0.52, 0.16 and 0.32, add up to the
        // whole inside height, so change them together.
        l.barsbox = {l.box.x + (paper.labelwidth - barsw) / 2, l.box.y + pad, barsw, inside * 0.52};
        l.codebox = {l.box.x + pad, l.barsbox.y + l.barsbox.height, inner, inside * 0.16};
        l.captionbox = {l.box.x + pad, l.codebox.y + l.codebox.height, inner, inside * 0.32};
        l.bars = std::move(*bars);
        l.code = item.code;
        l.caption = item.caption;
        out.pages.back().labels.push_back(std::move(l));
    }
    return out;
}

}  // namespace rentora
