/*
 * Follows the counter's receipts from the click to the text in the resulting PDF. A test writes
 * rentora.ini into the folder of its testdb before it builds the counterscreen, since the screen
 * takes its print choice and the slip's target from there. Actions then run as a film search, a
 * click on Label1 and a look at the message and the file. The slip is deleted between steps, so a
 * file found afterwards must come from the step just taken.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>

#include "controls.h"
#include "counterscreen.h"
#include "pdfread.h"
#include "testdb.h"
#include "typing.h"

using namespace rentora;
using rentora::testing::child;
using rentora::testing::counterscreen;
using rentora::testing::pdftext;
using rentora::testing::testdb;

// The counter's slips, clicked as a clerk does; rentora.ini sends them into a
// PDF file instead of a printer.
class slipstest : public QObject {
    Q_OBJECT

private:
    // Clicks the centre unless a point is given. QPoint(0, 0) also counts as null, so the top left
    // corner cannot be asked for.
    static void click(QWidget* w, QPoint at = {}) {
        QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
    }
    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
    // Reads the file anew on every call, line ends included, so the checks see what is on disk at
    // that moment.
    static std::string ini(testdb& t) {
        std::ifstream in(t.folder() / "rentora.ini");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private slots:
    void a_slip_after_each_action_and_the_last_one_again() {
        QTemporaryDir dir;
        const QString slip = dir.filePath("slip.pdf");
        testdb t;
        t.addfilm("F1", "英雄", 5);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the screen is built.
        std::ofstream(t.folder() / "rentora.ini")
            << "[slip]\nshop=星光影碟\npaper=58\npdf=" << slip.toStdString() << "\n";
        counterscreen screen(t);
        auto& view = screen.view;
        view.show();
        auto* box = child<QCheckBox>(view, "dyxp");
        auto* reprint = child<QPushButton>(view, "cyxp");
        QCOMPARE(box->text(), QString("打印小票"));
        QCOMPARE(box->accessibleName(), QString("打印小票"));
        QCOMPARE(reprint->text(), QString("重印小票"));
        QCOMPARE(reprint->accessibleName(), QString("重印小票"));
        QVERIFY(!box->isChecked());

        // Nothing has been printed yet: the button must say so and create no file.
        click(reprint);
        QCOMPARE(QString::fromStdString(t.msg.last()), QString("还没有可以重印的小票！！！"));
        QVERIFY(!QFile::exists(slip));

        click(box);
        QVERIFY(box->isChecked());
        // Ticking the box adds print=1 at the end of the section and must leave the shop, paper
        // and pdf lines as they were.
        QVERIFY(has(ini(t), "[slip]\nshop=星光影碟\npaper=58\npdf=" + slip.toStdString() + "\nprint=1\n"));

        auto* label1 = child<QLabel>(view, "Label1");
        auto* search = child<QWidget>(view, "search(0)");
        rentora::testing::type(child<QLineEdit>(view, "txtselect(0)"), "英雄");
        rentora::testing::type(child<QLineEdit>(view, "txtselect(1)"), "李四");
        click(search);
        click(label1);
        QCOMPARE(QString::fromStdString(t.msg.last()), QString("销售光盘成功！！！"));
        // Kept as the reference that the reprint is compared with below.
        const std::string sale = pdftext(slip);
        for (const char* want : {"星光影碟", "销售小票", "英雄", "F1", "李四", "30 元", "2026-12-22 10:00:00"})
            QVERIFY2(has(sale, want), (want + (" in " + sale)).c_str());
        // A sale has nothing to bring back, so the borrowing date belongs on the rental and return
        // slips alone.
        QVERIFY(!has(sale, "借盘日期"));
        // It names a member: others may not read it.
        QVERIFY(!(QFile::permissions(slip) & (QFileDevice::ReadGroup | QFileDevice::ReadOther)));

        // 重印小票 prints the same slip again.
        QFile::remove(slip);
        click(reprint);
        // The whole text must match, the time included: a reprint repeats the slip and does not
        // make a new one.
        QCOMPARE(pdftext(slip), sale);

        // A refused action prints nothing and leaves the last slip as it was.
        QFile::remove(slip);
        auto* tabs = child<QTabBar>(view, "TabStrip1");
        // Tab 1 rents and tab 2 takes back. Changing the tab discards the film looked up but keeps
        // the typed title and customer, which is why a click on search is enough afterwards.
        click(tabs, tabs->tabRect(1).center());
        click(label1);
        QCOMPARE(QString::fromStdString(t.msg.last()), QString("请先查询影片！！！"));
        QVERIFY(!QFile::exists(slip));
        click(search);
        click(label1);
        QCOMPARE(QString::fromStdString(t.msg.last()), QString("出租光盘成功！！！"));
        const std::string rental = pdftext(slip);
        for (const char* want : {"出租小票", "英雄", "李四", "5 元", "借盘日期：2026-12-22"})
            QVERIFY2(has(rental, want), (want + (" in " + rental)).c_str());

        // With the box off the return prints nothing, yet can be printed by hand.
        click(box);
        QVERIFY(!box->isChecked());
        // Switching off writes print=0 instead of removing the line, so the choice is stored in
        // both directions.
        QVERIFY(has(ini(t), "print=0\n"));
        QFile::remove(slip);
        click(tabs, tabs->tabRect(2).center());
        click(search);
        click(label1);
        QCOMPARE(QString::fromStdString(t.msg.last()), QString("归还光盘成功！！！"));
        QVERIFY(!QFile::exists(slip));
        // The return was not printed, yet its slip was kept. Reprint must give this one and not
        // the rental slip printed last.
        click(reprint);
        const std::string giveback = pdftext(slip);
        // The film goes back on the day it was borrowed, 2026-12-22, and the slip shows 0 元.
        for (const char* want : {"归还小票", "英雄", "李四", "0 元", "借盘日期：2026-12-22"})
            QVERIFY2(has(giveback, want), (want + (" in " + giveback)).c_str());
    }

    void the_choice_is_there_at_the_next_start() {
        testdb t;
        std::ofstream(t.folder() / "rentora.ini") << "[slip]\nprint=1\n";
        {
            // The inner block destroys the first screen before the next one is built, so the
            // unticked box can reach the second screen through stored state alone.
            counterscreen screen(t);
            auto* box = child<QCheckBox>(screen.view, "dyxp");
            QVERIFY(box->isChecked());
            screen.view.show();
            click(box);
        }
        // Starts unticked although the file began with print=1.
        counterscreen again(t);
        QVERIFY(!child<QCheckBox>(again.view, "dyxp")->isChecked());
    }

    void a_printer_that_takes_no_slip_is_told() {
        testdb t;
        t.addfilm("F1", "英雄", 5);
        std::ofstream(t.folder() / "rentora.ini") << "[slip]\nprint=1\npdf=/nonexistent/folder/slip.pdf\n";
        counterscreen screen(t);
        auto& view = screen.view;
        view.show();
        rentora::testing::type(child<QLineEdit>(view, "txtselect(0)"), "英雄");
        rentora::testing::type(child<QLineEdit>(view, "txtselect(1)"), "李四");
        click(child<QWidget>(view, "search(0)"));
        click(child<QLabel>(view, "Label1"));
        // The order counts: the sale is reported first and the failed print after it, with the
        // path that could not be written.
        QCOMPARE(t.msg.texts(),
                 (std::vector<std::string>{"销售光盘成功！！！",
                                           "打印小票失败，无法写入 /nonexistent/folder/slip.pdf！！！"}));
        // The stock goes from 5 to 4, so a failed print does not undo the sale.
        QCOMPARE(t.value("select 总数 from 影片资料 where 影片编号 = 'F1'"), std::string("4"));
    }
};

QTEST_MAIN(slipstest)
#include "slips_test.moc"
