/*
 * Drives the reports screen with keys and pointer against a fresh test database, then compares
 * what comes out in the grid, the chart, the CSV, the PDF and the printout. Most tests fill the
 * tables, build the view, choose a report and click Command1 to show it; the export and print
 * buttons come after that, as they work on the report shown. File and printer dialogs are replaced
 * by functions handed to the view, so output lands in a temporary folder and is read back with
 * slurp or the pdf tools. Messages collect in t.msg, which also holds the answers to questions.
 */
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "controls.h"
#include "naming.h"
#include "testdb.h"
#include "typing.h"
#include "ui/barchart.h"
#include "ui/mainwindow.h"
#include "ui/reportsview.h"
#include "ui/widgets.h"

using namespace rentora;
using rentora::testing::child;
using rentora::testing::tempfolder;
using rentora::testing::testdb;

namespace {

// December 2026: two sales and a rental on the 1st, a rental on the 10th under
// the film's old name, one late disc and one that is not.
void books(testdb& t) {
    // The third argument is the film's total, the figure the stock report prints under 总数.
    t.addfilm("F1", "英雄", 1);
    t.addfilm("F2", "无间道", 6);
    // On the 1st, sales of 30 and 25 make 55, and the rental of 5 brings the day to 60. The 6 of
    // the 10th makes 66 for the month. The last line falls one second before December; if a period
    // let it in, the totals would be 99 too high.
    const char* lines[][6] = {
        {"2026-12-01T09:00:00", "销售", "F1", "英雄", "甲", "30"},
        {"2026-12-01T10:00:00", "销售", "F2", "无间道", "乙", "25"},
        {"2026-12-01T11:00:00", "出租", "F2", "无间道", "丙", "5"},
        {"2026-12-10T11:00:00", "出租", "F1", "旧名", "丁", "6"},
        {"2026-11-30T23:59:59", "销售", "F1", "英雄", "甲", "99"},
    };
    // Values are bound in the order of the columns, the amount as a number. The administrator is
    // the same for all lines, and 借盘时期 stays null.
    for (const auto& l : lines) {
        t.exec(
            "insert into 交易记录 (交易时间, 交易类型, 影片编号, 影片名称, 客户姓名, 金额, 管理员, 借盘时期) values "
            "(?, ?, ?, ?, ?, ?, '店长', null)",
            {dbvalue(std::string(l[0])), dbvalue(std::string(l[1])), dbvalue(std::string(l[2])),
             dbvalue(std::string(l[3])), dbvalue(std::string(l[4])), dbvalue(std::stoll(l[5]))});
    }
    t.exec(
        "insert into 客户日志 (客户姓名, 影片编号, 借盘时期) values ('丙', 'F2', '2026-12-01'), ('丁', 'F1', "
        "'2026-12-20')");
}

// Binary mode keeps the byte order mark and the CRLF line ends as written. A file that cannot be
// opened gives an empty string, so the comparison fails instead of the reading.
std::string slurp(const QString& file) {
    std::ifstream in(file.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns only standard output. A program that cannot start, or takes longer than 20 seconds,
// gives a text in angle brackets, which then appears in the failure message of the caller's check.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(20000)) return "<" + program + " did not finish>";
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

// The helpers are private static functions and not slots, so Qt Test does not run them as tests.
class reportstest : public QObject {
    Q_OBJECT

    // The pointer goes to the control, then it is clicked, as a person does.
    static void click(QWidget* w) {
        QTest::mouseMove(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    // Deletes and types key by key, so input rules of the field apply as they would for a person;
    // setText would pass some of them by. The length is taken once, before the first Backspace
    // shortens the text.
    static void retype(QLineEdit* w, const QString& text) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_End);
        for (int n = w->text().size(); n > 0; --n) QTest::keyClick(w, Qt::Key_Backspace);
        rentora::testing::type(w, text);
    }
    // Steps through the entries with the arrow keys, passing those in between. The index must
    // exist in the box, because the loops end only when it is reached.
    static void choose(QComboBox* box, int index) {
        box->setFocus();
        while (box->currentIndex() < index) QTest::keyClick(box, Qt::Key_Down);
        while (box->currentIndex() > index) QTest::keyClick(box, Qt::Key_Up);
    }
    // Joins the display texts of one row, column by column; a cell without data gives an empty
    // string.
    static QStringList row(QTableView* grid, int r) {
        QStringList out;
        for (int c = 0; c < grid->model()->columnCount(); ++c) out << grid->model()->index(r, c).data().toString();
        return out;
    }
    // Picks "统计报表" in the 系统配置 menu with the pointer; `whileopen` runs
    // once the screen it opens is up, if one does.
    static QWidget* frommenu(ui::mainwindow& w, const std::function<void(QWidget*)>& whileopen) {
        QMenuBar* bar = w.menuBar();
        QAction* system = nullptr;
        for (QAction* a : bar->actions()) {
            if (a->text() == "系统配置") system = a;
        }
        // QVERIFY returns without a value and cannot be used in a function that returns a pointer,
        // so a missing menu or item ends the program through qFatal.
        if (system == nullptr) qFatal("no 系统配置 menu");
        QTest::mouseMove(bar, bar->actionGeometry(system).center());
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(system).center());
        auto* menu = system->menu();
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); })) qFatal("the menu did not open");
        QAction* item = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->text() == "统计报表") item = a;
        }
        if (item == nullptr) qFatal("no 统计报表 item");
        // Watches for the screen while the click runs; it ends the screen's
        // own event loop once it has been looked at.
        QWidget* seen = nullptr;
        QTimer watch;
        watch.setInterval(10);
        // The screen runs its own event loop inside the click, so code after the click cannot
        // reach it while it is open; a timer still fires in that loop. Ticks before the screen
        // appears, or with another modal window in front, do nothing.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || modal->objectName() != "reports") return;
            // Stopped before whileopen runs, since that may process events and a further tick
            // would call it again.
            watch.stop();
            seen = modal;
            whileopen(seen);
            // Ending the dialog ends its event loop and lets the click return. The cast relies on
            // the screen named reports being a QDialog.
            static_cast<QDialog*>(seen)->done(0);
        });
        watch.start();
        QTest::mouseMove(menu, menu->actionGeometry(item).center());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        QApplication::processEvents();
        // If no screen came up the timer is still running here, and seen is still null. Callers
        // compare the result with null and use nothing behind it, as the dialog has already been
        // ended.
        watch.stop();
        return seen;
    }

private slots:
    void a_senior_opens_the_screen_from_the_menu_and_an_ordinary_administrator_is_refused() {
        testdb t;
        books(t);
        t.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values ('小王', 'x', '普通管理员', 'y')");
        ui::mainwindow w(t.ctx());
        t.logon(testdb::admin);
        w.loaded();
        w.show();
        QString title, note;
        // Title and note are copied out while the screen is open. A failed QCOMPARE in here leaves
        // only the lambda, so the dialog is still ended and the test goes on.
        QWidget* opened = frommenu(w, [&](QWidget* screen) {
            title = screen->windowTitle();
            note = child<QLabel>(*screen, "Label1")->text();
            QCOMPARE(rentora::testing::namecheck(*screen), QString());
        });
        QVERIFY(opened != nullptr);
        QCOMPARE(title, QString("统计报表"));
        // It opens on the discs out, this month.
        QVERIFY2(note.startsWith("出借中的光盘：截至 2026-12-22"), qPrintable(note));
        QVERIFY(t.msg.shown.empty());

        // The same window is used after the second logon, so the right is judged by who is logged
        // on when the item is clicked, not when the window was built.
        t.logon("小王");
        QVERIFY(frommenu(w, [](QWidget*) {}) == nullptr);
        QCOMPARE(QString::fromStdString(t.msg.last()), QString("对不起，您没有此权限！！！"));
    }

    void the_takings_of_a_typed_period_show_in_the_grid_and_the_chart() {
        testdb t;
        books(t);
        ui::reportsview view(t.ctx());
        view.show();
        // Index 1 is the takings report, and index 2 of Combo2 is the period typed by hand, so it
        // is chosen before the two dates are entered.
        choose(child<QComboBox>(view, "Combo1"), 1);
        choose(child<QComboBox>(view, "Combo2"), 2);
        retype(child<QLineEdit>(view, "Text1(0)"), "2026-12-01");
        retype(child<QLineEdit>(view, "Text1(1)"), "2026-12-10");
        click(child<QPushButton>(view, "Command1"));
        auto* grid = child<QTableView>(view, "Grid1");
        // One row for each day from the 1st to the 10th, days without trade included, and one for
        // the total: 10 + 1 = 11.
        QCOMPARE(grid->model()->rowCount(), 11);
        // Columns are the day, number and sum of sales, number and sum of rentals, and both sums
        // together: 55 + 5 = 60.
        QCOMPARE(row(grid, 0), (QStringList{"2026-12-01", "2", "55", "1", "5", "60"}));
        QCOMPARE(row(grid, 9), (QStringList{"2026-12-10", "0", "0", "1", "6", "6"}));
        QCOMPARE(row(grid, 10), (QStringList{"合计", "2", "55", "2", "11", "66"}));
        auto* chart = child<ui::barchart>(view, "Chart1");
        QVERIFY(chart->isVisible());
        // The chart has a bar for each day but none for the total row, which would dwarf the
        // others.
        QCOMPARE(int(chart->bars().size()), 10);
        QCOMPARE(chart->bars().front().value, 60LL);
        // A date that is none keeps the report shown and says why.
        retype(child<QLineEdit>(view, "Text1(1)"), "2026-12-32");
        click(child<QPushButton>(view, "Command1"));
        QVERIFY(QString::fromStdString(t.msg.last()).startsWith("请按 YYYY-MM-DD 的格式"));
        QCOMPARE(grid->model()->rowCount(), 11);
        QCOMPARE(child<QLineEdit>(view, "Text1(1)")->text(), QString("2026-12-32"));
        // The counts take digits only.
        retype(child<QLineEdit>(view, "Text1(2)"), "1x4");
        QCOMPARE(child<QLineEdit>(view, "Text1(2)")->text(), QString("14"));
    }

    void long_film_names_are_cut_and_every_column_stays_on_the_page() {
        testdb t;
        std::string hundred;
        for (int i = 0; i < 100; ++i) hundred += "长";
        std::string huge;
        for (int i = 0; i < 40000; ++i) huge += "名";
        t.addfilm("F1", hundred, 1);
        t.addfilm("F2", huge, 0);
        t.addfilm("F3", "英雄", 2);
        tempfolder out;
        const QString answer = QString::fromStdString((out.path() / "库存.pdf").string());
        // Stands in for the file dialog and gives the same path whatever it is asked.
        const auto askfile = [&](const QString&, const QString&, const QString&) { return answer; };
        ui::reportsview view(t.ctx(), nullptr, askfile);
        view.show();
        choose(child<QComboBox>(view, "Combo1"), 3);  // 库存不足
        click(child<QPushButton>(view, "Command1"));
        click(child<QPushButton>(view, "Command3"));
        QVERIFY2(t.msg.shown.empty(), t.msg.last().c_str());
        // With -layout the tool keeps the cells of a row on one line, and the last - sends the
        // text to standard output. The patterns below need both to match number, name and count
        // together.
        const QString text = run("pdftotext", {"-layout", answer, "-"});
        // The headings whole, each row with its number and its count, the long names cut.
        QVERIFY2(text.contains(QRegularExpression("影片编号\\s+影片名称\\s+总数")), qPrintable(text.left(2000)));
        // The 40000-character name must end in an ellipsis; for the 100-character one the mark is
        // optional. In both rows the count must still follow the name, which shows that the last
        // column was not pushed off the page.
        QVERIFY2(text.contains(QRegularExpression("F2\\s+名+…\\s+0")), qPrintable(text.left(2000)));
        QVERIFY2(text.contains(QRegularExpression("F1\\s+长+…?\\s+1")), qPrintable(text.left(2000)));
        QVERIFY2(text.contains(QRegularExpression("F3\\s+英雄\\s+2")), qPrintable(text.left(2000)));
    }

    void late_discs_stand_out_and_a_long_list_is_read_on_as_it_scrolls() {
        testdb t;
        books(t);
        // Counts from 0 to 1199 and makes 1200 loans, all of 21 December. With the two from books
        // the list has 1202 rows, and the newer dates sort behind 丙 and 丁.
        t.exec(
            "with recursive n(i) as (select 0 union all select i + 1 from n where i < 1199) "
            "insert into 客户日志 (客户姓名, 影片编号, 借盘时期) select '客' || i, 'F2', '2026-12-21' from n");
        ui::reportsview view(t.ctx());
        view.show();
        retype(child<QLineEdit>(view, "Text1(2)"), "3");
        click(child<QPushButton>(view, "Command1"));
        auto* grid = child<QTableView>(view, "Grid1");
        // The report's day is 22 December, so a loan of the 1st is 21 days out and one of the 20th
        // is 2. With 3 typed as the limit only the first is late: it has 是 and a coloured
        // background, the other neither.
        QCOMPARE(row(grid, 0), (QStringList{"2026-12-01", "丙", "F2", "无间道", "21", "是"}));
        QCOMPARE(grid->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 220, 220));
        QCOMPARE(row(grid, 1), (QStringList{"2026-12-20", "丁", "F1", "英雄", "2", ""}));
        QVERIFY(!grid->model()->index(1, 0).data(Qt::BackgroundRole).isValid());
        const int first = grid->model()->rowCount();
        // The first load must be only part of the list, or the scrolling below would test nothing.
        QVERIFY(first < 1202);
        grid->setFocus();
        // Ctrl+End goes to the last row loaded so far, which makes the model fetch more. Ten
        // rounds are the limit, so a load that stalls fails the count below instead of looping for
        // ever.
        for (int i = 0; i < 10 && grid->model()->rowCount() < 1202; ++i) {
            QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
            QApplication::processEvents();
        }
        QCOMPARE(grid->model()->rowCount(), 1202);
        QCOMPARE(row(grid, 1201).at(1), QString("客1199"));
    }

    void csv_pdf_and_printout_read_back_with_their_chinese_text() {
        testdb t;
        books(t);
        tempfolder out;
        QString asked;
        QString offered;
        QString answer;
        // Captures by reference, so each step can set a new answer for the same view and then read
        // which title and file name were offered.
        const auto askfile = [&](const QString& title, const QString&, const QString& proposed) {
            asked = title;
            offered = proposed;
            return answer;
        };
        const QString printed = QString::fromStdString((out.path() / "printed.pdf").string());
        // Takes the place of the printer dialog: the job is turned into a PDF file that can be
        // read back, and true means the user agreed.
        const auto askprinter = [&](QPrinter& p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(printed);
            return true;
        };
        ui::reportsview view(t.ctx(), nullptr, askfile, askprinter);
        view.show();
        choose(child<QComboBox>(view, "Combo1"), 2);  // 出租排行, this month
        click(child<QPushButton>(view, "Command1"));

        answer = QString::fromStdString((out.path() / "排行").string());
        click(child<QPushButton>(view, "Command4"));
        QCOMPARE(asked, QString("保存为CSV"));
        // The answer had no extension, yet the file is found under .csv, so saving adds it.
        const std::string csv = slurp(answer + ".csv");
        QVERIFY(csv.rfind("\xEF\xBB\xBF", 0) == 0);
        // Each film was rented once in December, and F1 with 6 stands before F2 with 5. F1 appears
        // as 旧名, the name recorded with the rental, and not as 英雄 from the film table.
        QVERIFY2(csv.find("\r\n1,F1,旧名,1,6\r\n2,F2,无间道,1,5\r\n") != std::string::npos, csv.c_str());
        // The headings are the first line; the title and period are in the name offered.
        QVERIFY2(csv.rfind("\xEF\xBB\xBF名次,", 0) == 0, csv.c_str());
        QCOMPARE(offered, QString("出租排行-2026-12-01至2026-12-31.csv"));
        // Of the permission bits only reading and writing by the owner may be set, since the
        // reports hold the shop's figures.
        QCOMPARE(std::filesystem::status((answer + ".csv").toStdString()).permissions() & std::filesystem::perms::all,
                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        // The same name again: kept unless the user agrees to replace it.
        std::filesystem::resize_file((answer + ".csv").toStdString(), 3);
        // Cutting the file to 3 bytes leaves just the byte order mark, so a kept file differs from
        // a rewritten one. Answering no must leave those 3 bytes; answering yes must bring back
        // the whole text.
        t.msg.answers = {false};
        click(child<QPushButton>(view, "Command4"));
        QCOMPARE(slurp(answer + ".csv"), std::string("\xEF\xBB\xBF"));
        QVERIFY2(t.msg.asked.back().find("已经存在，要替换它吗？") != std::string::npos, t.msg.asked.back().c_str());
        t.msg.answers = {true};
        click(child<QPushButton>(view, "Command4"));
        QCOMPARE(slurp(answer + ".csv"), csv);

        answer = QString::fromStdString((out.path() / "排行.pdf").string());
        click(child<QPushButton>(view, "Command3"));
        QCOMPARE(asked, QString("保存为PDF"));
        QCOMPARE(offered, QString("出租排行-2026-12-01至2026-12-31.pdf"));
        QCOMPARE(std::filesystem::status(answer.toStdString()).permissions() & std::filesystem::perms::all,
                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        const QString text = run("pdftotext", {"-layout", answer, "-"});
        QVERIFY2(text.contains("出租排行"), qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression("1\\s+F1\\s+旧名\\s+1\\s+6")), qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression("第\\s*1\\s*页")), qPrintable(text));
        // The Chinese font travels inside the file.
        const QString fonts = run("pdffonts", {answer});
        // The pattern wants yes for embedded and yes for the Unicode map, with the subset column
        // between them free. The map is what lets the Chinese text be copied or searched.
        QVERIFY2(fonts.contains(QRegularExpression("WenQuanYi\\S*\\s.*\\syes\\s+\\S+\\s+yes")), qPrintable(fonts));

        choose(child<QComboBox>(view, "Combo1"), 1);
        click(child<QPushButton>(view, "Command1"));
        click(child<QPushButton>(view, "Command2"));
        const QString paper = run("pdftotext", {"-layout", printed, "-"});
        QVERIFY2(paper.contains("营业收入"), qPrintable(paper));
        // The period is still the whole month here, and the totals equal those of the 1st to the
        // 10th because no trade follows.
        QVERIFY2(paper.contains(QRegularExpression("合计\\s+2\\s+55\\s+2\\s+11\\s+66")), qPrintable(paper));

        // A cancelled file dialog saves nothing; a place that cannot be written says so.
        answer.clear();
        // Earlier messages are dropped, so the check after the click sees only what the cancelled
        // save might show.
        t.msg.clear();
        click(child<QPushButton>(view, "Command4"));
        QVERIFY(t.msg.shown.empty());
        // The folder none is never created, so the file cannot be opened for writing there.
        answer = QString::fromStdString((out.path() / "none" / "x.csv").string());
        click(child<QPushButton>(view, "Command4"));
        QVERIFY2(QString::fromStdString(t.msg.last()).startsWith("保存失败"), t.msg.last().c_str());
    }
};

// Supplies main with a QApplication, which the widgets need, and runs the private slots.
QTEST_MAIN(reportstest)
#include "reports_test.moc"
