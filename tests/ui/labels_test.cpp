/*
 * Drives the catalogue screen in its query mode and reads back the PDF that its barcode button
 * produces. Each printing test fills a database, searches through the screen's own fields, clicks
 * the button and compares the codes and texts found in the file. The printer dialog is replaced by
 * a callback handed to the view's constructor, and a counter shared by the tests tells whether
 * that callback was reached.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include "controls.h"
#include "pdfread.h"
#include "testdb.h"
#include "typing.h"
#include "ui/cdmview.h"

using namespace rentora;
using rentora::testing::child;
using rentora::testing::pdfcodes;
using rentora::testing::pdftext;
using rentora::testing::testdb;
using rentora::testing::type;

// "打印条码" on the catalogue, clicked as a person does; the print dialog is
// answered with "print to a PDF file".
class labelstest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    // Counts the calls of the callback made by topdf(). The test object lives through all the
    // slots, so a test sets this to 0 before it counts.
    int asked_ = 0;

    ui::cdmview::printerasker topdf(const QString& name) {
        return [this, name](QPrinter& printer) {
            ++asked_;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(dir_.filePath(name));
            return true;
        };
    }
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // Three films of which only F2 gets another director. A search for 导演甲 therefore finds F1 and
    // F3, while a search for the title 无间道 finds F2 alone.
    static void shop(testdb& t) {
        t.addfilm("F1", "英雄", 5);
        t.addfilm("F2", "无间道", 2);
        t.addfilm("F3", "卧虎藏龙", 2);
        t.exec("update 影片资料 set 导演 = '导演乙' where 影片编号 = 'F2'");
    }

private slots:
    void the_button_is_named_by_its_caption() {
        testdb t;
        t.shared.curop = "光盘查询";
        ui::cdmview view(t.ctx());
        auto* button = child<QPushButton>(view, "dytm");
        QCOMPARE(button->text(), QString("打印条码"));
        QCOMPARE(button->accessibleName(), QString("打印条码"));
    }

    void the_film_shown_is_printed_alone() {
        testdb t;
        shop(t);
        t.shared.curop = "光盘查询";
        asked_ = 0;
        ui::cdmview view(t.ctx(), nullptr, topdf("one.pdf"));
        view.show();
        type(child<QComboBox>(view, "comsel(0)")->lineEdit(), "影片名称");
        type(child(view, "txtselect(0)"), "无间道");
        click(child(view, "search(0)"));
        QCOMPARE(child<QLineEdit>(view, "txtinfo(0)")->text(), QString("F2"));
        click(child(view, "dytm"));
        QCOMPARE(asked_, 1);
        // A single film is printed straight away; the question comes only when a whole grid would
        // be printed.
        QVERIFY(t.msg.asked.empty());
        QCOMPARE(pdfcodes(dir_.filePath("one.pdf")), std::vector<std::string>{"F2"});
        QVERIFY(pdftext(dir_.filePath("one.pdf")).find("无间道") != std::string::npos);
    }

    void every_film_of_the_grid_once_the_clerk_agrees() {
        testdb t;
        shop(t);
        t.shared.curop = "光盘查询";
        asked_ = 0;
        ui::cdmview view(t.ctx(), nullptr, topdf("grid.pdf"));
        view.show();
        type(child<QComboBox>(view, "comsel(0)")->lineEdit(), "导演");
        type(child(view, "txtselect(0)"), "导演甲");
        click(child(view, "search(0)"));
        // Two hits are shown as a grid, and the grid is what the button prints from here on.
        QVERIFY(child<QTableView>(view, "MSHFlexGrid1")->isVisible());

        // One answer, no, is queued for the first click. Nothing is queued for the second click,
        // which goes on to print.
        t.msg.answers = {false};
        click(child(view, "dytm"));
        QCOMPARE(t.msg.asked.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(t.msg.asked[0]), QString("要打印查询结果中全部 2 部影片的条码吗？"));
        QCOMPARE(asked_, 0);  // no means nothing printed, no dialog

        click(child(view, "dytm"));
        QCOMPARE(asked_, 1);
        // The codes come in the order of the grid, and F2 is not among them: the search result is
        // printed, not the catalogue.
        QCOMPARE(pdfcodes(dir_.filePath("grid.pdf")), (std::vector<std::string>{"F1", "F3"}));
        const std::string text = pdftext(dir_.filePath("grid.pdf"));
        QVERIFY(text.find("英雄") != std::string::npos);
        QVERIFY(text.find("卧虎藏龙") != std::string::npos);
        QVERIFY(text.find("无间道") == std::string::npos);
    }

    void nothing_to_print_is_told_and_no_dialog_opens() {
        testdb t;
        shop(t);
        // A film number in Chinese characters, which the screen refuses to turn into a barcode.
        t.exec("insert into 影片资料 (影片编号, 影片名称) values ('光盘一', '中文编号')");
        t.shared.curop = "光盘查询";
        asked_ = 0;
        ui::cdmview view(t.ctx(), nullptr, topdf("none.pdf"));
        view.show();
        // The first click comes before any search, so there is no film to print.
        click(child(view, "dytm"));
        QCOMPARE(QString::fromStdString(t.msg.last()), QString("请先查询影片！！！"));
        type(child<QComboBox>(view, "comsel(0)")->lineEdit(), "影片编号");
        type(child(view, "txtselect(0)"), "光盘一");
        click(child(view, "search(0)"));
        // The film is found and shown, so the refusal below is due to its number and not to an
        // empty result.
        QCOMPARE(child<QLineEdit>(view, "txtinfo(1)")->text(), QString("中文编号"));
        click(child(view, "dytm"));
        QVERIFY(QString::fromStdString(t.msg.last()).startsWith("以下影片编号无法印成条码"));
        // Covers both clicks: neither the missing search nor the unprintable number got as far as
        // the dialog.
        QCOMPARE(asked_, 0);
    }
};

QTEST_MAIN(labelstest)
#include "labels_test.moc"
