// The pick list under each name field, used from the keyboard as a clerk does.
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QtTest>
#include <filesystem>
#include <functional>

#include "controls.h"
#include "counterscreen.h"
#include "store/searchindex.h"
#include "testdb.h"
#include "typing.h"
#include "ui/cdmview.h"
#include "ui/counterview.h"
#include "ui/mainwindow.h"
#include "ui/mangerview.h"
#include "ui/userview.h"

using namespace rentora;
using rentora::testing::child;
using rentora::testing::counterscreen;
using rentora::testing::testdb;

namespace {

// Reads the rows from top to bottom, so a comparison with the result checks their order as well as
// their words. It reads hidden rows too and says nothing of whether the list is on screen, which
// is why the tests ask isVisible() separately.
QStringList entries(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// The key goes to the field itself and not to the list. The arrows, Return and Escape therefore
// have to work on the list while the clerk's typing stays in the field.
void key(QLineEdit* field, Qt::Key k) { QTest::keyClick(field, k); }

// The names overlap on purpose: 大话西游 begins the name of F2 and 张三 begins 张三丰, so one search text
// finds two rows. 长江七号 and 李四 share nothing with them and show that a search leaves rows out.
void shop(testdb& t) {
    t.addfilm("F1", "大话西游");
    t.addfilm("F2", "大话西游之仙履奇缘");
    t.addfilm("F3", "长江七号");
    t.exec("insert into 客户 (客户号, 客户姓名) values ('1', '张三'), ('2', '张三丰'), ('3', '李四')");
}

}  // namespace

// QtTest runs each private slot as a test of its own. A slot makes its testdb first and the view
// or window after it, so the view is destroyed before the database it was given. Controls are
// found by object name, and the list of a field has the field's name with "-picks" added.
class picklisttest : public QObject {
    Q_OBJECT

private slots:
    void an_index_that_cannot_be_read_is_told_once_and_built_again_at_the_next_start() {
        testdb t;
        // QSKIP leaves the slot at once, so the statement below that writes into the index's own
        // table never runs against a server.
        if (t.onserver()) QSKIP("the file's own index");
        shop(t);
        rentora::testing::recordingopener opener;
        ui::mainwindow w(t.ctx(), &opener);
        t.logon(testdb::admin);
        w.loaded();
        w.show();
        // Pages of the name index as damage leaves them, which the restore's check once let pass.
        t.exec_elsewhere({"update 影片检索_data set block = x'0a0b0c0d0e0f' where id = 10"});
        auto* field = child<QLineEdit>(w, "txtselect(0)");
        auto* list = child<QListWidget>(w, "txtselect(0)-picks");
        field->setFocus();
        rentora::testing::type(field, "大话西游");
        QVERIFY(!list->isVisible());
        const QString told = "候选名称无法读取：名称索引有误，下次启动程序时会重建";
        // The notice goes to the status bar and not into a message box, which the check of
        // t.msg.shown further down confirms. The label beside it must still name the
        // administrator.
        QCOMPARE(w.statusBar()->currentMessage(), told);
        QCOMPARE(child<QLabel>(w, "StatusBar1")->text(), QString("当前的管理员：店长"));
        // Once: the next keystrokes say nothing more.
        w.statusBar()->clearMessage();
        // Backspace leaves 大话西 and the next character makes 大话西游 again, so the index is asked
        // anew. The status bar was emptied just before, so that a repeated notice would show up
        // here.
        key(field, Qt::Key_Backspace);
        rentora::testing::type(field, "游");
        QCOMPARE(w.statusBar()->currentMessage(), QString());
        QVERIFY(t.msg.shown.empty());
        // The next start builds the index again, and the names are found.
        QVERIFY(refresh_search_index(t.db()));
        // The window stays open across the rebuild. Clearing the field and typing the same name
        // shows that the list works again without a new window.
        field->clear();
        rentora::testing::type(field, "大话西游");
        QVERIFY(list->isVisible());
        QCOMPARE(entries(list), (QStringList{"大话西游　F1　DVD", "大话西游之仙履奇缘　F2　DVD"}));
    }

    void counter_film_name_chosen_with_down_and_enter_starts_no_lookup() {
        testdb t;
        shop(t);
        counterscreen screen(t);
        auto& view = screen.view;
        view.refresh();
        view.show();
        auto* field = child<QLineEdit>(view, "txtselect(0)");
        auto* list = child<QListWidget>(view, "txtselect(0)-picks");
        field->setFocus();
        // Capital initials find the names too: D-H-X-Y is the whole of 大话西游 and the beginning of
        // 大话西游之仙履奇缘, so both films are listed and 长江七号 is not.
        rentora::testing::type(field, "DHXY");
        QVERIFY(list->isVisible());
        QCOMPARE(entries(list), (QStringList{"大话西游　F1　DVD", "大话西游之仙履奇缘　F2　DVD"}));
        // With two rows, going down twice and up once ends on the first, F1. Return must then take
        // that row and not the last one reached.
        key(field, Qt::Key_Down);
        key(field, Qt::Key_Down);
        key(field, Qt::Key_Up);
        key(field, Qt::Key_Return);
        // Only the name goes into the field. The number and the medium in the row serve to tell
        // films apart while choosing.
        QCOMPARE(field->text(), QString("大话西游"));
        QVERIFY(!list->isVisible());
        // Only the picture looks the film up.
        QCOMPARE(child<QLineEdit>(view, "txtinfo(0)")->text(), QString());
        QVERIFY(t.msg.shown.empty());
        // The picture looks up the name that was chosen. It finds F1, although the name of F2
        // begins with the same words.
        QTest::mouseClick(child<QWidget>(view, "search(0)"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>(view, "txtinfo(0)")->text(), QString("F1"));
    }

    // The lookup picture takes no focus, so the field never loses it: the
    // press itself closes the list, as a tab or another field does.
    void a_lookup_a_tab_or_a_click_elsewhere_closes_the_counters_list() {
        testdb t;
        shop(t);
        counterscreen screen(t);
        auto& view = screen.view;
        view.refresh();
        view.show();
        auto* field = child<QLineEdit>(view, "txtselect(0)");
        auto* list = child<QListWidget>(view, "txtselect(0)-picks");
        // Three ways to leave the list: the lookup picture, another field and a tab. They are kept
        // as functions so that the loop below can put each through the same steps.
        const std::function<void()> presses[] = {
            [&] { QTest::mouseClick(child<QWidget>(view, "search(0)"), Qt::LeftButton); },
            [&] { QTest::mouseClick(child<QWidget>(view, "txtinfo(1)"), Qt::LeftButton); },
            [&] {
                // The click is aimed at the middle of the second tab, since a click without a
                // position would land in the middle of the whole bar, wherever that happens to be.
                auto* tabs = child<QTabBar>(view, "TabStrip1");
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
            },
        };
        for (const auto& press : presses) {
            // A press may move the focus or change the text, so each round sets the focus, empties
            // the field and types again. The list has to be seen open first, or its being hidden
            // afterwards would prove nothing.
            field->setFocus();
            field->clear();
            rentora::testing::type(field, "大话");
            QVERIFY(list->isVisible());
            press();
            QVERIFY(!list->isVisible());
        }
    }

    void counter_customer_name_and_escape_keeps_what_was_typed() {
        testdb t;
        shop(t);
        counterscreen screen(t);
        auto& view = screen.view;
        view.refresh();
        view.show();
        auto* field = child<QLineEdit>(view, "txtselect(1)");
        auto* list = child<QListWidget>(view, "txtselect(1)-picks");
        field->setFocus();
        // The initials z-s fit 张三 and also the start of 张三丰 (z-s-f). Customer rows carry the
        // customer number after the name.
        rentora::testing::type(field, "zs");
        QCOMPARE(entries(list), (QStringList{"张三　1", "张三丰　2"}));
        key(field, Qt::Key_Escape);
        QVERIFY(!list->isVisible());
        QCOMPARE(field->text(), QString("zs"));
        // After Escape the field still holds zs, so one more letter makes zsf. The list comes back
        // with the single name that fits, which shows that Escape closes it only until the next
        // keystroke.
        rentora::testing::type(field, "f");
        QCOMPARE(entries(list), (QStringList{"张三丰　2"}));
        key(field, Qt::Key_Down);
        // Key_Enter is the key on the number pad, which Qt keeps apart from Key_Return. Both have
        // to choose.
        key(field, Qt::Key_Enter);
        QCOMPARE(field->text(), QString("张三丰"));
        // Typing on after a choice asks again.
        rentora::testing::type(field, "x");
        // No customer is called 张三丰x, so the new question finds nothing and the list stays closed.
        QVERIFY(!list->isVisible());
        QCOMPARE(field->text(), QString("张三丰x"));
    }

    void the_list_is_announced_and_each_entry_is_named_by_its_text() {
        testdb t;
        shop(t);
        counterscreen screen(t);
        auto& view = screen.view;
        view.show();
        auto* field = child<QLineEdit>(view, "txtselect(0)");
        auto* list = child<QListWidget>(view, "txtselect(0)-picks");
        rentora::testing::type(field, "长江");
        QCOMPARE(list->accessibleName(), QString("候选名称"));
        // The list's description repeats the accessible name of its field, so a screen reader can
        // tell which field the names belong to.
        QCOMPARE(list->accessibleDescription(), field->accessibleName());
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(list);
        QVERIFY(a != nullptr);
        QCOMPARE(a->role(), QAccessible::List);
        // Makes sure that there is a first child before the next line reads it.
        QVERIFY(a->childCount() >= 1);
        QCOMPARE(a->child(0)->text(QAccessible::Name), QString("长江七号　F3　DVD"));
    }

    void catalogue_search_follows_its_class() {
        testdb t;
        shop(t);
        // 周星驰 plays in two films but may appear only once in the list, as a search by actor offers
        // people and not films.
        t.exec("insert into 演员 (演员, 影片编号) values ('周星驰', 'F1'), ('周星驰', 'F2'), ('吴孟达', 'F1')");
        // Set before the view is built, so that whatever the view reads from it while being built
        // is already in place.
        t.shared.curop = "光盘查询";
        ui::cdmview view(t.ctx());
        view.show();
        auto* field = child<QLineEdit>(view, "txtselect(0)");
        auto* combo = child<QComboBox>(view, "comsel(0)");
        auto* list = child<QListWidget>(view, "txtselect(0)-picks");
        combo->setCurrentText("影片名称");
        field->setFocus();
        rentora::testing::type(field, "cjqh");
        QCOMPARE(entries(list), (QStringList{"长江七号　F3　DVD"}));
        key(field, Qt::Key_Down);
        key(field, Qt::Key_Return);
        QCOMPARE(field->text(), QString("长江七号"));
        QVERIFY(t.msg.shown.empty());  // no search ran

        // The field is emptied before the class changes, so the next list can come only from what
        // is typed under the new class.
        field->clear();
        combo->setCurrentText("演员");
        rentora::testing::type(field, "周");
        QCOMPARE(entries(list), (QStringList{"周星驰"}));
        key(field, Qt::Key_Down);
        key(field, Qt::Key_Return);
        QCOMPARE(field->text(), QString("周星驰"));

        field->clear();
        rentora::testing::type(field, "md");  // inside the initials wmd
        QCOMPARE(entries(list), (QStringList{"吴孟达"}));
        key(field, Qt::Key_Down);
        key(field, Qt::Key_Return);
        QCOMPARE(field->text(), QString("吴孟达"));

        field->clear();
        combo->setCurrentText("导演");
        rentora::testing::type(field, "dyj");  // every film has this director: one entry
        QCOMPARE(entries(list), (QStringList{"导演甲"}));
        key(field, Qt::Key_Down);
        key(field, Qt::Key_Return);
        QCOMPARE(field->text(), QString("导演甲"));
        QVERIFY(t.msg.shown.empty());

        field->clear();
        combo->setCurrentText("影片编号");  // not a name: no list
        rentora::testing::type(field, "F");
        QVERIFY(!list->isVisible());
    }

    void member_screen_search_text() {
        testdb t;
        shop(t);
        t.shared.curop = "查询会员";
        ui::userview view(t.ctx());
        view.show();
        auto* field = child<QLineEdit>(view, "txtselect(0)");
        auto* list = child<QListWidget>(view, "txtselect(0)-picks");
        field->setFocus();
        // l-s are the initials of 李四 alone. As on the counter, the row shows the customer number
        // but the choice leaves only the name in the field.
        rentora::testing::type(field, "ls");
        QCOMPARE(entries(list), (QStringList{"李四　3"}));
        key(field, Qt::Key_Down);
        key(field, Qt::Key_Return);
        QCOMPARE(field->text(), QString("李四"));
        QCOMPARE(child<QLineEdit>(view, "Text1(1)")->text(), QString());  // the search waits for its picture
        QTest::mouseClick(child<QWidget>(view, "search(0)"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>(view, "Text1(1)")->text(), QString("李四"));
    }

    void administrator_screen_search_text() {
        testdb t;
        // This test needs no films or customers, only one more administrator. The level stands in
        // the row after the name, where the other lists have a number.
        t.exec("insert into 管理员 (名字, 级别) values ('王小明', '一般管理员')");
        t.shared.curop = "管理员查询";
        ui::mangerview view(t.ctx());
        view.show();
        auto* field = child<QLineEdit>(view, "txtselect(0)");
        auto* list = child<QListWidget>(view, "txtselect(0)-picks");
        field->setFocus();
        rentora::testing::type(field, "王");
        QCOMPARE(entries(list), (QStringList{"王小明　一般管理员"}));
        key(field, Qt::Key_Down);
        key(field, Qt::Key_Return);
        QCOMPARE(field->text(), QString("王小明"));
        QVERIFY(t.msg.shown.empty());
    }

    void a_file_that_cannot_be_read_gives_no_list_and_no_message() {
        testdb t;
        if (t.onserver()) QSKIP("a property of the file, not of the server");
        shop(t);
        t.shared.curop = "查询会员";
        ui::userview view(t.ctx());
        view.show();
        // The file goes after the view has been built and shown, so what fails is the reading for
        // the typed character and not the opening of the screen.
        std::filesystem::remove(t.db().file());
        auto* field = child<QLineEdit>(view, "txtselect(0)");
        rentora::testing::type(field, "张");
        QVERIFY(!child<QListWidget>(view, "txtselect(0)-picks")->isVisible());
        QCOMPARE(field->text(), QString("张"));
        QVERIFY(t.msg.shown.empty());
    }

    void a_click_on_an_entry_chooses_it_too() {
        testdb t;
        shop(t);
        t.shared.curop = "查询会员";
        ui::userview view(t.ctx());
        view.show();
        auto* field = child<QLineEdit>(view, "txtselect(0)");
        auto* list = child<QListWidget>(view, "txtselect(0)-picks");
        rentora::testing::type(field, "张");
        // visualItemRect answers in coordinates of the viewport, so the mouse events must go to
        // list->viewport() and not to the list. Row 1 is 张三丰, the second name, so a click that
        // always took the first row would fail.
        const QRect second = list->visualItemRect(list->item(1));
        QTest::mouseMove(list->viewport(), second.center());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(field->text(), QString("张三丰"));
        QVERIFY(!list->isVisible());
    }
};

// Makes the QApplication that widgets need and runs the slots in the order in which they are
// declared. The moc file below has to be included because the class with Q_OBJECT is defined in
// this source file.
QTEST_MAIN(picklisttest)
#include "picklist_test.moc"
