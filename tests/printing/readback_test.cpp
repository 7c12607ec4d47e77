/*
 * Checks printing by its result: sample items go through layoutlabels or layoutslip, the layout is
 * drawn into a PDF, and the text, codes, page count, page size or rendered pixels taken from that
 * PDF are compared with the samples. The layout also supplies the caption boxes against which the
 * pixels are measured. The tests share no state, and those that write files keep them in a
 * temporary folder of their own, removed when the test ends.
 */
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

#include "labels/sheet.h"
#include "pdfread.h"
#include "printing/draw.h"
#include "slips/slip.h"

using namespace rentora;
using rentora::testing::pdfcodes;
using rentora::testing::pdfpages;
using rentora::testing::pdftext;

namespace {

// Sorted, so that comparing with pdfcodes doesn't depend on where a label stands on the page.
// Duplicates stay, so a code drawn twice or left out shows.
std::vector<std::string> codesof(const std::vector<labelitem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.code);
    std::sort(out.begin(), out.end());
    return out;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

// Labels and slips put into PDF files, read back with poppler and zbar.
class readbacktest : public QObject {
    Q_OBJECT

private slots:
    void a_sheet_of_disc_labels_reads_back_code_by_code_and_name_by_name() {
        std::vector<labelitem> films;
        const char* names[] = {"英雄", "无间道", "卧虎藏龙", "Matrix", "大话西游之月光宝盒", "花样年华"};
        // The zeros keep the numbers six digits wide: i = 8 gives F000009 and i = 9 gives F000010.
        // With equal lengths, none of these codes can be found inside another in the text check
        // below.
        for (int i = 0; i < 26; ++i)
            films.push_back({"F" + std::string(i < 9 ? "00000" : "0000") + std::to_string(i + 1),
                             std::string(names[i % 6]) + std::to_string(i + 1)});
        // The 27th label brings lower case, a hyphen and a slash into the code, which must come
        // back unchanged.
        films.push_back({"dvd-042/b", "小写与符号"});
        const labelsheet sheet = layoutlabels(labelpaper::a4(), films);
        QCOMPARE(sheet.pages.size(), std::size_t(2));
        QTemporaryDir dir;
        const QString pdf = dir.filePath("labels.pdf");
        QVERIFY(printing::labelspdf(pdf.toStdString(), sheet));
        QCOMPARE(pdfpages(pdf), 2);
        QCOMPARE(pdfcodes(pdf), codesof(films));
        const std::string text = pdftext(pdf);
        for (const auto& f : films) {
            QVERIFY2(has(text, f.caption), f.caption.c_str());
            // The code has to stand on the label as readable text too, besides the bars compared
            // above.
            QVERIFY2(has(text, f.code), f.code.c_str());
        }
    }

    void a_long_unbroken_caption_stays_inside_its_label_on_a_narrow_roll() {
        std::string dragons;
        for (int i = 0; i < 200; ++i) dragons += "龍";
        // A caption that fits whole in smaller type is drawn whole; one that
        // fits in no type is cut at its box, never drawn over the rest.
        const struct {
            std::string caption;
            bool whole;
        } cases[] = {{std::string(12, 'W'), true},
                     {"ABCDEFGHIJKLMNOPQRSTU", true},
                     {"大话西游之月光宝盒大话西游", true},
                     {std::string(300, 'W'), false},
                     {dragons, false}};
        std::vector<labelitem> items;
        for (const auto& c : cases) items.push_back({"F" + std::to_string(items.size() + 1), c.caption});
        const labelsheet sheet = layoutlabels(labelpaper::roll(24, 12), items);
        // One label a page on a roll: below, page n and its labels[0] are taken for item n.
        QCOMPARE(sheet.pages.size(), items.size());
        QTemporaryDir dir;
        const QString pdf = dir.filePath("narrow.pdf");
        QVERIFY(printing::labelspdf(pdf.toStdString(), sheet));
        constexpr int dpi = 600;
        rentora::testing::runtool("pdftoppm", {"-r", QString::number(dpi), "-gray", "-png", pdf, dir.filePath("p")});
        // The five pages are numbered with one digit, so sorting by name gives them in page order.
        const QStringList pages = QDir(dir.path()).entryList({"*.png"}, QDir::Files, QDir::Name);
        QCOMPARE(pages.size(), int(items.size()));
        for (std::size_t n = 0; n < items.size(); ++n) {
            const QImage page(dir.filePath(pages[int(n)]));
            QVERIFY(!page.isNull());
            const placedlabel& l = sheet.pages[n].labels[0];
            // Millimetres to pixels, rounded down: at 600 dpi the roll's 24 mm come to 566 pixels
            // and its 12 mm to 283.
            const auto px = [&](double mm) { return static_cast<int>(mm * dpi / 25.4); };
            // The scan begins at the caption box, so whatever is printed higher on the label isn't
            // taken for stray ink. The two pixels of play, under 0.1 mm, absorb rounding at the
            // edges.
            const int top = px(l.captionbox.y) + 2, bottom = px(l.captionbox.y + l.captionbox.height) + 2;
            const int left = px(l.captionbox.x) - 2, right = px(l.captionbox.x + l.captionbox.width) + 2;
            // first and last start beyond opposite ends of the page, so the first dark pixel
            // inside sets both.
            int outside = 0, inside = 0, first = page.width(), last = -1;
            for (int y = top; y < page.height(); ++y) {
                for (int x = 0; x < page.width(); ++x) {
                    // Pixels in the lighter half of the grey scale count as paper, which leaves
                    // out the faint edges of smoothed type.
                    if (qGray(page.pixel(x, y)) >= 128) continue;
                    if (y >= bottom || x < left || x >= right) {
                        ++outside;
                        continue;
                    }
                    ++inside;
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
            // Twelve bytes, not characters: in UTF-8 that is four Chinese characters, so the cut
            // falls between two of them.
            const QString what = QString::fromStdString(items[n].caption.substr(0, 12));
            QVERIFY2(inside > 0, qPrintable(what));
            QVERIFY2(outside == 0, qPrintable(what + QString(": %1 dark pixels outside its box").arg(outside)));
            // Drawn whole, it stands clear of the box's sides, where a cut would end it.
            const int boxleft = px(l.captionbox.x), boxright = px(l.captionbox.x + l.captionbox.width);
            const QString span =
                QString(": ink from %1 to %2 in %3..%4").arg(first).arg(last).arg(boxleft).arg(boxright);
            // Measured against the bare box, without the two pixels of play. A caption that had to
            // be cut may have ink right up to the side, so it is exempt.
            if (cases[n].whole) QVERIFY2(first > boxleft && last < boxright, qPrintable(what + span));
        }
    }

    void member_cards_on_a_label_printers_roll_read_back_one_a_page() {
        // Leading zeros, a letter among digits and a code of a single character must each survive
        // the bars.
        const std::vector<labelitem> members = {{"000123", "张三"}, {"M77", "欧阳娜娜"}, {"9", "Li Wei"}};
        const labelsheet sheet = layoutlabels(labelpaper::roll(50, 30), members);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("cards.pdf");
        QVERIFY(printing::labelspdf(pdf.toStdString(), sheet));
        QCOMPARE(pdfpages(pdf), 3);
        const QString size = rentora::testing::runtool("pdfinfo", {pdf});
        QVERIFY2(size.contains("142 x 85 pts"), qPrintable(size));  // 50 × 30 mm, the long side across
        QCOMPARE(pdfcodes(pdf), codesof(members));
        const std::string text = pdftext(pdf);
        for (const auto& m : members) QVERIFY2(has(text, m.caption), m.caption.c_str());
    }

    void a_slip_of_each_action_on_each_paper_reads_back_whole() {
        // The sale has no dateout, and the return costs 0, which must still be printed as "0 元".
        // Each row needs a price, as the check below dereferences it.
        const counterdone done[] = {
            {"销售", "2026-12-22T09:30:05", "店长", "F2", "无间道", "张三", 30, std::nullopt},
            {"出租", "2026-12-22T10:00:00", "王店员", "F1", "英雄", "李四", 5, "2026-12-22"},
            {"归还", "2026-12-23T18:00:00", "店长", "F1", "英雄", "李四", 0, "2026-12-20"},
        };
        // Widths in points, mm / 25.4 × 72: 58 mm gives 164 and 80 mm gives 227. On the rolls only
        // the width is compared; A4 is held to both sides.
        const std::pair<slippaper, const char*> papers[] = {
            {slippaper::mm58, "164 x"}, {slippaper::mm80, "227 x"}, {slippaper::a4, "595 x 842"}};
        QTemporaryDir dir;
        for (const auto& d : done) {
            for (const auto& [paper, size] : papers) {
                slipsettings s;
                s.shop = "星光影碟出租店";
                s.paper = paper;
                // Action and paper together name the file, so the nine slips don't overwrite each
                // other.
                const QString pdf =
                    dir.filePath(QString("%1-%2.pdf").arg(QString::fromStdString(d.action)).arg(int(paper)));
                QVERIFY(printing::slippdf(pdf.toStdString(), layoutslip(d, s)));
                const QString info = rentora::testing::runtool("pdfinfo", {pdf});
                QVERIFY2(info.contains(size), qPrintable(info));
                const std::string text = pdftext(pdf);
                const std::string what = d.action + " " + size + ":\n" + text;
                for (const std::string& want : {s.shop, d.film, d.number, d.member, d.admin,
                                                std::to_string(*d.price) + " 元", std::string("2026-12-2")})
                    QVERIFY2(has(text, want), (want + " in " + what).c_str());
                // Position 10 holds the T of the moment and is skipped: 2026-12-22T09:30:05 must
                // be printed as 2026-12-22 09:30:05.
                QVERIFY2(has(text, d.moment.substr(0, 10) + " " + d.moment.substr(11)), what.c_str());
                // Checked both ways: the label must be missing from a slip without a dateout, not
                // just present on the others.
                QCOMPARE(has(text, "借盘日期"), d.dateout.has_value());
                if (d.dateout) QVERIFY2(has(text, "借盘日期：" + *d.dateout), what.c_str());
            }
        }
    }

    // The printer and the PDF draw the same slip: a printer set to write a
    // PDF file gives the same text as the PDF writer.
    void the_printer_draws_the_slip_the_pdf_writer_draws() {
        slipsettings s;
        s.paper = slippaper::mm58;
        const sliplayout slip =
            layoutslip({"出租", "2026-12-22T10:00:00", "店长", "F1", "英雄", "李四", 5, "2026-12-22"}, s);
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("printer.pdf"));
        QVERIFY(printing::drawslip(printer, slip));
        QVERIFY(printing::slippdf(dir.filePath("writer.pdf").toStdString(), slip));
        const std::string text = pdftext(dir.filePath("printer.pdf"));
        // Two empty texts would compare equal below, so the film's name must be there first.
        QVERIFY(has(text, "英雄"));
        // Word for word; the spaces pdftotext puts between them follow the resolution.
        QCOMPARE(QString::fromStdString(text).simplified(),
                 QString::fromStdString(pdftext(dir.filePath("writer.pdf"))).simplified());
        // Takes just the rest of the "Page size:" line, as other lines of pdfinfo, such as the
        // creation time, may differ between the files.
        QCOMPARE(rentora::testing::runtool("pdfinfo", {dir.filePath("printer.pdf")})
                     .section("Page size:", 1, 1)
                     .section('\n', 0, 0),
                 rentora::testing::runtool("pdfinfo", {dir.filePath("writer.pdf")})
                     .section("Page size:", 1, 1)
                     .section('\n', 0, 0));
    }

    // The folder doesn't exist, so the file can't be opened, and both writers must return false
    // for the caller to learn of it.
    void a_file_that_cannot_be_written_is_told_as_a_failure() {
        QVERIFY(!printing::slippdf("/nonexistent/folder/slip.pdf", sliplayout{80, 100, {}}));
        QVERIFY(
            !printing::labelspdf("/nonexistent/folder/labels.pdf", layoutlabels(labelpaper::a4(), {{"F1", "英雄"}})));
    }
};

// Supplies main() with the application object that Qt needs for fonts and painting, and runs the
// private slots as tests.
QTEST_MAIN(readbacktest)
#include "readback_test.moc"
