/*
 * Draws a report onto a printer page by page. `printsheet` opens the painter and feeds the title
 * block, the rows and the total, in that order, to `pages`, which keeps the vertical position and
 * starts a new page when the next row would not fit. Rows arrive one at a time through `eachrow`,
 * while the column widths are settled beforehand from the rows already in the sheet. Measures are
 * in the printer's pixels.
 */
#include "ui/reportprint.h"

#include <QPainter>
#include <QPrinter>
#include <algorithm>

#include "printing/fonts.h"
#include "ui/barchart.h"

namespace rentora::ui {

namespace {

using printing::chinesefont;

// Call `begin` once, then `row` for each line, then `end`. `begin` computes the column edges that
// `row` relies on, and `end` writes the footer of the last page, which no page break would write.
class pages {
public:
    pages(QPrinter& printer, QPainter& p, const reportsheet& sheet) : printer_(printer), p_(p), sheet_(sheet) {
        area_ = printer.pageLayout().paintRectPixels(printer.resolution());
        // The painter's origin is already the corner of the printable area, so only the size of
        // the rectangle matters and the margins must not be counted twice.
        area_.moveTo(0, 0);
        p_.setFont(chinesefont(9));
        line_ = QFontMetricsF(p_.font(), p_.device()).height() * 1.35;
    }

    void begin() {
        QFont big = chinesefont(14);
        big.setBold(true);
        p_.setFont(big);
        const double h = QFontMetricsF(big, p_.device()).height();
        p_.drawText(QRectF(0, y_, area_.width(), h), Qt::AlignLeft, QString::fromStdString(sheet_.title));
        y_ += h * 1.3;
        p_.setFont(chinesefont(9));
        p_.drawText(QRectF(0, y_, area_.width(), line_), Qt::AlignLeft, QString::fromStdString(sheet_.note));
        y_ += line_ * 1.5;
        if (!sheet_.bars.empty()) {
            // The chart takes three tenths of the page height, on the first page only.
            const double h2 = area_.height() * 0.3;
            barchart::drawbars(p_, QRectF(0, y_, area_.width(), h2), sheet_.bars);
            y_ += h2 + line_;
        }
        // Needs the 9 point font set above, since it measures with the painter's current font. It
        // runs once, so the columns line up on all pages.
        widths();
        headings();
    }

    void row(const std::vector<std::string>& cells, bool marked, bool total = false) {
        // Leaves the last line for the footer and half a line of space above it. With a height of
        // 1000 and lines of 20, a row starting at 950 still fits, ending at 970, and the footer
        // begins at 980.
        if (y_ + line_ > area_.height() - line_ * 1.5) {
            // The footer goes on the page being left, so it must be drawn before `newPage` and
            // before the number goes up.
            footer();
            printer_.newPage();
            ++page_;
            y_ = 0;
            headings();
        }
        // Filled before the text is drawn, or the colour would cover it.
        if (marked) p_.fillRect(QRectF(0, y_, area_.width(), line_), QColor(255, 220, 220));
        if (total) p_.drawLine(QPointF(0, y_), QPointF(area_.width(), y_));
        cellsat(cells);
        y_ += line_;
    }

    void end() { footer(); }

private:
    void widths() {
        const QFontMetricsF fm(p_.font(), p_.device());
        const std::size_t n = sheet_.headings.size();
        std::vector<double> need(n), floor(n);
        const auto advance = [&](const std::string& text) {
            // A long text is measured by its first 200 characters: it is cut with "…" anyway.
            return fm.horizontalAdvance(QString::fromStdString(text).left(200)) + line_ * 1.2;
        };
        const auto widen = [&](const std::vector<std::string>& cells) {
            for (std::size_t c = 0; c < n && c < cells.size(); ++c) need[c] = std::max(need[c], advance(cells[c]));
        };
        widen(sheet_.headings);
        // Only the first 500 rows are measured, to bound the work; a wider cell further down is
        // cut by `cellsat`.
        for (std::size_t i = 0; i < sheet_.rows.size() && i < 500; ++i) widen(sheet_.rows[i].cells);
        widen(sheet_.total);
        // Every column keeps room for its heading, and a number for the whole
        // of it; what is left goes to the texts that want more, so that a long
        // film name is cut with "…" rather than pushing the others off the page.
        double sum = 0, floors = 0, wanting = 0;
        for (std::size_t c = 0; c < n; ++c) {
            const bool number = c < sheet_.numeric.size() && sheet_.numeric[c];
            floor[c] = number ? need[c] : std::min(need[c], advance(sheet_.headings[c]));
            sum += need[c];
            floors += floor[c];
            wanting += need[c] - floor[c];
        }
        const double width = area_.width();
        // Holds the column edges, one more than there are columns: column c runs from `lefts_[c]`
        // to `lefts_[c + 1]`.
        lefts_.assign(1, 0);
        for (std::size_t c = 0; c < n; ++c) {
            // A table that fits is stretched, but by half at most: columns needing 400 in all on a
            // width of 1000 get 600, not 1000.
            double w = need[c] * std::min(sum > 0 ? width / sum : 1.0, 1.5);
            // Too wide: take a width of 1000, texts needing 800 and 400 with floors of 200 each,
            // and a number needing 200. The floors use 600, and the remaining 400 is split by the
            // unmet needs of 600 and 200, giving 500, 300 and 200. If the floors alone fill the
            // page, they all shrink in proportion.
            if (sum > width) {
                w = floors >= width ? floor[c] * width / floors
                                    : floor[c] + (wanting > 0 ? (width - floors) * (need[c] - floor[c]) / wanting : 0);
            }
            lefts_.push_back(lefts_.back() + w);
        }
    }

    void cellsat(const std::vector<std::string>& cells) {
        const QFontMetricsF fm(p_.font(), p_.device());
        // A row with too few cells leaves its last columns blank, and surplus cells are not drawn.
        for (std::size_t c = 0; c + 1 < lefts_.size() && c < cells.size(); ++c) {
            const double pad = line_ * 0.4;  // so that a number to the right and a text to the left stay apart
            const QRectF box(lefts_[c] + pad, y_, lefts_[c + 1] - lefts_[c] - 2 * pad, line_);
            const bool right = c < sheet_.numeric.size() && sheet_.numeric[c];
            const QString text = fm.elidedText(QString::fromStdString(cells[c]), Qt::ElideRight, box.width());
            p_.drawText(box, (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, text);
        }
    }

    void headings() {
        QFont bold = p_.font();
        bold.setBold(true);
        p_.setFont(bold);
        cellsat(sheet_.headings);
        // Back to the plain weight, because the rows that follow draw with whatever font the
        // painter holds.
        bold.setBold(false);
        p_.setFont(bold);
        y_ += line_;
        p_.drawLine(QPointF(0, y_), QPointF(area_.width(), y_));
    }

    void footer() {
        p_.drawText(QRectF(0, area_.height() - line_, area_.width(), line_), Qt::AlignHCenter,
                    QString("第 %1 页").arg(page_));
    }

    QPrinter& printer_;
    QPainter& p_;
    const reportsheet& sheet_;
    QRect area_;
    double line_ = 0;
    double y_ = 0;
    int page_ = 1;
    std::vector<double> lefts_;
};

}  // namespace

bool printsheet(QPrinter& printer, store& s, const reportsheet& sheet, const reportoptions& o) {
    printer.setFontEmbeddingEnabled(true);
    // Set before the painter begins, since that is what starts the print job.
    printer.setDocName(QString::fromStdString(sheet.title));
    QPainter p;
    if (!p.begin(&printer)) return false;
    pages out(printer, p, sheet);
    out.begin();
    eachrow(s, sheet, o, [&out](const reportrow& r) { out.row(r.cells, r.marked); });
    // The total goes through `row` too, so it moves to a new page when there is no space left for
    // it.
    if (!sheet.total.empty()) out.row(sheet.total, false, true);
    out.end();
    return p.end();
}

}  // namespace rentora::ui
