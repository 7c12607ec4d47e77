/*
 * Drives the setffview screen with simulated keys and clicks, then compares its widgets and the
 * database rows with what a user should get. A test makes its own testdb, fills it through arrange
 * and then builds the view, so the rows exist before the view can read them. Edits gather in the
 * lists and price fields, and the click on "qd" is what writes them. The tests therefore check the
 * widgets first and the tables after that click, or compare dumpstate snapshots when the save is
 * made to fail.
 */
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QtTest>

#include "faultvfs.h"
#include "naming.h"
#include "pointer.h"
#include "testdb.h"
#include "typing.h"
#include "ui/setffview.h"
#include "ui/widgets.h"

using rentora::dbvalue;
using rentora::testing::cols;
using rentora::testing::testdb;
using rentora::ui::setffview;
using strings = std::vector<std::string>;

class setff_test : public QObject {
    Q_OBJECT

private:
    // Gives list 0 two entries, list 1 two and list 2 one, with prices 30 and 5. The prices are
    // set by an update, which relies on 自定义 already holding a row in a new testdb.
    static void arrange(testdb& t) {
        for (const char* g : {"动作", "喜剧"})
            t.exec("insert into 影片类型 (影片类型) values (?)", {dbvalue(std::string(g))});
        for (const char* f : {"DVD", "VCD"})
            t.exec("insert into 影片格式 (影片格式) values (?)", {dbvalue(std::string(f))});
        t.exec("insert into 影片语言 (影片语言) values ('国语')");
        t.exec("update 自定义 set 购买价格 = 30, 出租价格 = 5");
    }
    // The index picks the list: 0 is 影片类型, 1 is 影片格式, 2 is 影片语言. The inner widgets "edit" and
    // "list" bear the same names in all three, so they must be looked up from their own combo and
    // not from the view.
    static QWidget* combo(setffview& v, int i) { return v.findChild<QWidget*>(QString("Combo1(%1)").arg(i)); }
    static QLineEdit* edit(setffview& v, int i) { return combo(v, i)->findChild<QLineEdit*>("edit"); }
    static QListWidget* list(setffview& v, int i) { return combo(v, i)->findChild<QListWidget*>("list"); }
    static QLineEdit* price(setffview& v, int i) { return v.findChild<QLineEdit*>(QString("Text1(%1)").arg(i)); }
    // Clicks an entry; the popup `dele` comes up and `choose` says whether its command is taken.
    static void clickentry(setffview& v, int i, int row, bool choose) {
        // Queued before the click, because the popup holds the click in an event loop of its own
        // and the timer fires inside that loop.
        QTimer::singleShot(0, &v, [&v, choose] {
            QMenu* menu = v.dele();
            const bool shown = menu->isVisible();
            if (choose) v.findChild<QAction*>("del")->trigger();
            menu->hide();
            // Checked last, since a failing QVERIFY returns at once: before hide() it would leave
            // the popup open and the click waiting.
            QVERIFY(shown);
        });
        QListWidget* l = list(v, i);
        // visualItemRect is in viewport coordinates, so the click has to go to the viewport and
        // not to the list itself.
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(row)).center());
    }
    // Empties the field by key first, as keyClicks would otherwise add to the stored price. Real
    // key events also pass through whatever input handling the field has, which setText would
    // bypass.
    static void retype(QLineEdit* e, const char* text) {
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
    }

private slots:
    void edits_and_saves_through_the_controls() {
        testdb t;
        arrange(t);
        setffview v(t.ctx());
        v.show();
        QCOMPARE(v.windowTitle(), QString("[ 设置基本数据 ]"));
        // Equal minimum and maximum sizes mean that the window cannot be resized.
        QCOMPARE(v.minimumSize(), v.maximumSize());
        QVERIFY(!(v.windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(list(v, 0)->count(), 2);
        QCOMPARE(price(v, 0)->text(), QString("30"));
        QCOMPARE(edit(v, 2)->accessibleName(), QString("影片语言："));
        QCOMPARE(v.dele()->actions().value(0)->text(), QString("删除数据"));

        QTest::keyClicks(edit(v, 0), "Sci-Fi");
        QTest::keyClick(edit(v, 0), Qt::Key_Return);
        QCOMPARE(edit(v, 0)->text(), QString());
        // Rows 0 and 1 are the arranged entries, so a new one lands at row 2.
        QCOMPARE(list(v, 0)->item(2)->text(), QString("Sci-Fi"));
        QTest::keyClick(edit(v, 2), Qt::Key_Return);  // an empty entry is added too

        clickentry(v, 1, 0, false);  // dismissed: nothing goes
        QCOMPARE(list(v, 1)->count(), 2);
        clickentry(v, 1, 0, true);
        QCOMPARE(list(v, 1)->count(), 1);
        QCOMPARE(list(v, 1)->item(0)->text(), QString("VCD"));

        // The stored row ends as "12|5": 12.5 loses its fraction, and "abc" leaves the arranged 5
        // in place.
        retype(price(v, 0), "12.5");
        retype(price(v, 1), "abc");
        // Escape must not close the screen; the click on "qd" below does.
        QTest::keyClick(&v, Qt::Key_Escape);
        QVERIFY(v.isVisible());
        QTest::mouseClick(v.findChild<QLabel*>("qd"), Qt::LeftButton);
        QVERIFY(!v.isVisible());
        QVERIFY(t.msg.shown.empty());
        // Ordering by rowid gives the order of insertion, so the added entry is expected last.
        QCOMPARE(t.rows("select " + cols("影片类型") + " from 影片类型 order by rowid"),
                 (strings{"动作", "喜剧", "Sci-Fi"}));
        QCOMPARE(t.rows("select " + cols("影片格式") + " from 影片格式 order by rowid"), (strings{"VCD"}));
        QCOMPARE(t.rows("select " + cols("影片语言") + " from 影片语言 order by rowid"), (strings{"国语", ""}));
        QCOMPARE(t.rows("select " + cols("自定义") + " from 自定义"), (strings{"12|5"}));
    }

    // Removing an entry must not reload the fields from the database: 45 and 8 are typed but
    // unsaved at that point, while the stored prices are still 30 and 5.
    void typed_prices_stay_through_a_removal_and_the_pointer() {
        testdb t;
        arrange(t);
        setffview v(t.ctx());
        v.show();
        retype(price(v, 0), "45");
        retype(price(v, 1), "8");
        rentora::testing::type(edit(v, 2), "粤语");
        rentora::testing::sweep(v);
        clickentry(v, 0, 0, true);
        rentora::testing::sweep(v);
        QCOMPARE(price(v, 0)->text(), QString("45"));
        QCOMPARE(price(v, 1)->text(), QString("8"));
        QCOMPARE(edit(v, 2)->text(), QString("粤语"));
        QTest::mouseClick(v.findChild<QLabel*>("qd"), Qt::LeftButton);
        QCOMPARE(t.rows("select " + cols("自定义") + " from 自定义"), (strings{"45|8"}));
        QCOMPARE(t.rows("select " + cols("影片类型") + " from 影片类型 order by rowid"), (strings{"喜剧"}));
    }

    void a_failed_save_keeps_the_edits_or_gives_them_up_and_closes() {
        testdb t;
        arrange(t);
        // Taken before the view exists, so equality later shows that neither failed save left a
        // partial write.
        const auto before = rentora::testing::dumpstate(t);
        setffview v(t.ctx());
        v.show();
        QTest::keyClicks(edit(v, 1), "Blu-ray");
        QTest::keyClick(edit(v, 1), Qt::Key_Return);
        // The fault lives as long as this lambda runs. It covers the save and is gone again before
        // dumpstate reads the database.
        auto failingclick = [&](bool giveup) {
            rentora::testing::faultvfs vfs;
            vfs.failafter(0);
            t.msg.answers = {giveup};
            QTest::mouseClick(v.findChild<QLabel*>("qd"), Qt::LeftButton);
        };
        // "No" keeps the edits for another try.
        failingclick(false);
        QVERIFY(v.isVisible());
        QCOMPARE(t.msg.asked.size(), std::size_t(1));
        QVERIFY(rentora::testing::dumpstate(t) == before);
        // Two arranged formats plus the unsaved "Blu-ray".
        QCOMPARE(list(v, 1)->count(), 3);
        // A failure that lasts: "yes" gives the edits up and the screen closes.
        failingclick(true);
        QVERIFY(!v.isVisible());
        // The result is Accepted although nothing was stored, so a caller cannot tell from it that
        // the edits were given up.
        QCOMPARE(v.result(), int(QDialog::Accepted));
        QVERIFY(rentora::testing::dumpstate(t) == before);
    }

    void every_control_has_a_name_of_its_own_and_an_accessible_name() {
        testdb t;
        arrange(t);
        setffview v(t.ctx());
        // An empty string means that namecheck has nothing to report.
        QCOMPARE(rentora::testing::namecheck(v), QString());
    }
};

QTEST_MAIN(setff_test)
#include "setff_test.moc"
