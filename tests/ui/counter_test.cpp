#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QtTest>

#include "controls.h"
#include "counter/undo.h"
#include "counterscreen.h"
#include "pointer.h"
#include "store/dblink.h"
#include "testdb.h"
#include "typing.h"
#include "ui/counterview.h"
#include "ui/qtports.h"
#include "ui/widgets.h"

using namespace rentora;
using rentora::testing::child;
using rentora::testing::cols;
using rentora::testing::counterscreen;
using rentora::testing::testdb;

// The tests share nothing, since each one builds its own database and screen; within a test,
// though, the steps build on each other, and stock figures carry over from one to the next.
class countertest : public QObject {
    Q_OBJECT

private slots:
    // One film is followed through all three tabs. Its stock starts at 5, falls to 4 with the sale
    // and to 3 with the rental, and comes back to 4 with the return; the refused clicks in between
    // must leave it alone.
    void a_sale_a_rental_and_a_return_through_the_widgets() {
        testdb t;
        t.addfilm("F1", "英雄", 5, {"甲", "乙"});
        counterscreen screen(t);
        auto& view = screen.view;
        view.refresh();
        view.show();
        // Reads the stock from the database at each call, so the checks see what was really stored
        // and not what the screen shows.
        auto stock = [&] { return t.value("select 总数 from 影片资料 where 影片编号 = 'F1'"); };
        auto* label1 = child<QLabel>(view, "Label1");
        auto* search = child<QWidget>(view, "search(0)");
        auto* tabs = child<QTabBar>(view, "TabStrip1");
        auto* number = child<QLineEdit>(view, "txtinfo(0)");
        auto* text1 = child<QLineEdit>(view, "Text1");

        rentora::testing::type(child<QLineEdit>(view, "txtselect(0)"), "英雄");
        rentora::testing::type(child<QLineEdit>(view, "txtselect(1)"), "李四");
        QTest::mouseClick(search, Qt::LeftButton);
        QCOMPARE(number->text(), QString("F1"));
        QCOMPARE(child<QLineEdit>(view, "txtinfo(12)")->text(), QString("5"));
        QCOMPARE(child<QListWidget>(view, "lstinfo")->count(), 2);
        // Text1 belongs to returns: it stays hidden on the sales tab and appears after the lookup
        // on the third tab.
        QVERIFY(!text1->isVisible());
        QCOMPARE(label1->text(), QString("销售光盘"));
        QTest::mouseClick(label1, Qt::LeftButton);
        QCOMPARE(QString::fromStdString(t.msg.last()), QString("销售光盘成功！！！"));
        QCOMPARE(stock(), std::string("4"));

        // The tab change empties the film: a rental needs a lookup first.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QCOMPARE(label1->text(), QString("出租光盘"));
        QCOMPARE(number->text(), QString());
        QTest::mouseClick(label1, Qt::LeftButton);
        QCOMPARE(QString::fromStdString(t.msg.last()), QString("请先查询影片！！！"));
        QCOMPARE(stock(), std::string("4"));
        // Nothing is typed again, so this lookup works only because the film and member names in
        // the search fields outlast the tab change.
        QTest::mouseClick(search, Qt::LeftButton);
        QTest::mouseClick(label1, Qt::LeftButton);
        QCOMPARE(QString::fromStdString(t.msg.last()), QString("出租光盘成功！！！"));
        QCOMPARE(stock(), std::string("3"));
        QCOMPARE(t.rows("select " + cols("客户日志") + " from 客户日志"),
                 std::vector<std::string>{"李四|F1|2026-12-22"});

        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
        QCOMPARE(label1->text(), QString("归还光盘"));
        QTest::mouseClick(search, Qt::LeftButton);
        QVERIFY(text1->isVisible());
        // The loan date is stored with hyphens but shown with slashes, so the two texts differ for
        // the same day.
        QCOMPARE(text1->text(), QString("2026/12/22"));
        QTest::mouseClick(label1, Qt::LeftButton);
        QCOMPARE(QString::fromStdString(t.msg.last()), QString("归还光盘成功！！！"));
        QCOMPARE(stock(), std::string("4"));
        // A return deletes the rental row instead of marking it as returned.
        QCOMPARE(t.count("客户日志"), 0LL);
        // The screen keeps its texts after the operation.
        QCOMPARE(number->text(), QString("F1"));
        QCOMPARE(text1->text(), QString("2026/12/22"));

        // The texts are still there, so the same return can be clicked again. With the rental row
        // gone it has to be refused, or the stock would go up to 5 for a disc that came back once.
        QTest::mouseClick(label1, Qt::LeftButton);
        QCOMPARE(QString::fromStdString(t.msg.last()), QString("此用户没租盘或已还盘！！！"));
        QCOMPARE(stock(), std::string("4"));

        child<QLineEdit>(view, "txtselect(1)")->clear();
        QTest::mouseClick(label1, Qt::LeftButton);
        // Each recorded message is a pair of text and icon, and this check covers both.
        QCOMPARE(t.msg.shown.back(), std::make_pair(std::string("请输入影片名称和会员名称！！！"), icon::question));
        QCOMPARE(stock(), std::string("4"));
    }

    // The focus is the main thing tested here. After a found film the keyboard goes to the member
    // field, and after a member it goes back to the film field, so a clerk can scan disc after
    // disc without the mouse.
    void a_scanner_finds_the_film_and_the_member_and_the_next_scan_needs_no_click() {
        testdb t;
        t.addfilm("F1", "英雄", 5);
        t.addfilm("F2", "无间道", 3);
        t.addfilm("F3", "F2的故事", 1);  // a name that the pick list offers while F2 is scanned
        // The second member has the number 8 and the name 9, so a text made of digits can be a
        // name as well as a number.
        t.exec(
            "insert into 客户 (客户号, 客户姓名, 电话, \"OICQ\", \"Email\") values ('7', '李四', '', '', ''), ('8', "
            "'9', '', '', '')");
        counterscreen screen(t);
        auto& view = screen.view;
        view.show();
        QApplication::setActiveWindow(&view);
        // Qt reports no focus widget while the window is inactive, and the two typing helpers
        // below depend on it.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        auto* film = child<QLineEdit>(view, "txtselect(0)");
        auto* customer = child<QLineEdit>(view, "txtselect(1)");
        auto* tabs = child<QTabBar>(view, "TabStrip1");
        auto* label1 = child<QLabel>(view, "Label1");
        // Searched for from the window and not from the view, so it is found wherever in the
        // window the list is placed.
        auto* picks = view.window()->findChild<QListWidget*>("txtselect(0)-picks");
        QVERIFY(picks != nullptr);
        // A scanner types into whatever has the keyboard, fast, and ends with Enter.
        const auto scan = [](const char* code) {
            // The target is whatever has the focus, not a named field, so a focus left in the
            // wrong place shows up as text in the wrong field. A failed check leaves only the
            // lambda, not the test.
            QWidget* into = QApplication::focusWidget();
            QVERIFY(into != nullptr);
            QTest::keyClicks(into, code);
            QTest::keyClick(into, Qt::Key_Return);
        };
        // A person types what no scanner gives, and presses Enter.
        const auto enter = [](const QString& text) {
            QWidget* into = QApplication::focusWidget();
            QVERIFY(into != nullptr);
            // The key clicks used for a scan can send Latin characters only, so Chinese text goes
            // through the typing helper.
            rentora::testing::type(into, text);
            QTest::keyClick(into, Qt::Key_Return);
        };

        // The tab comes first, because changing it later would empty the film that was scanned.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QTest::mouseClick(film, Qt::LeftButton);  // the one click, at the start of the day
        // These two characters also begin the name F2的故事, so the pick list opens with that film on
        // offer. Enter must still take the text as a number and find F2, not pick the offered name
        // and end up at F3.
        QTest::keyClicks(film, "F2");
        QVERIFY2(picks->isVisible(), "the pick list is open when the scan's Enter comes");
        QTest::keyClick(film, Qt::Key_Return);
        QCOMPARE(child<QLineEdit>(view, "txtinfo(0)")->text(), QString("F2"));
        QCOMPARE(film->text(), QString("无间道"));  // the actions find the film by this name
        QVERIFY(!picks->isVisible());
        QVERIFY(customer->hasFocus());

        scan("7");
        QCOMPARE(customer->text(), QString("李四"));
        QVERIFY(film->hasFocus());
        // A member found by number needs no further check, so no other screen is opened.
        QCOMPARE(int(screen.opener.opened.size()), 0);
        QTest::mouseClick(label1, Qt::LeftButton);
        QCOMPARE(QString::fromStdString(t.msg.last()), QString("出租光盘成功！！！"));
        QCOMPARE(t.rows("select 客户姓名, 影片编号, 借盘时期 from 客户日志"),
                 std::vector<std::string>{"李四|F2|2026-12-22"});

        // The next disc: no click, and the scan replaces the last film's name.
        QVERIFY(film->hasFocus());
        // The member field still holds the last member afterwards. Finding the film moves the
        // keyboard there, which is why the name entered next needs no click.
        scan("f1");  // the case rule of the film numbers
        QCOMPARE(film->text(), QString("英雄"));
        QCOMPARE(child<QLineEdit>(view, "txtinfo(0)")->text(), QString("F1"));
        QCOMPARE(customer->text(), QString("李四"));
        enter("李四");
        // A name is checked as 判断是否为会员 does; so is a name of digits
        // that is also another member's number.
        QCOMPARE(int(screen.opener.opened.size()), 1);
        QVERIFY(film->hasFocus());
        // The name just entered sent the focus back to the film, so the member field has to be
        // chosen by hand. Selecting its text makes the scan replace it and not add to it.
        customer->setFocus();
        customer->selectAll();
        scan("9");
        QCOMPARE(customer->text(), QString("9"));
        QCOMPARE(int(screen.opener.opened.size()), 2);
        // A film's name is found by its name first, and a text that is neither is told.
        film->setFocus();
        film->selectAll();
        // The text starts with a valid film number, yet the whole of it is a name, so F3 is found
        // and not F2.
        enter("F2的故事");
        QCOMPARE(child<QLineEdit>(view, "txtinfo(0)")->text(), QString("F3"));
        film->setFocus();
        film->selectAll();
        scan("X9");
        QCOMPARE(QString::fromStdString(t.msg.last()), QString("没有此影片！！！"));
        QVERIFY(film->hasFocus());
        // The unknown text stays selected with the focus in place, so the next scan simply
        // overwrites it.
        QCOMPARE(film->selectedText(), QString("X9"));

        // The rental was a mistake: a senior undoes it, and scanning goes on.
        customer->setFocus();
        QTest::mouseClick(child<QLabel>(view, "undolast"), Qt::LeftButton);
        QCOMPARE(int(t.msg.asked.size()), 1);
        // Only the start of the message is compared, since more text may follow it.
        QVERIFY(QString::fromStdString(t.msg.last()).startsWith("撤销成功！！！"));
        QCOMPARE(t.count("客户日志"), 0LL);
        // The rental took the stock of F2 from 3 to 2, and the undo has to give that disc back as
        // well as delete the rental row.
        QCOMPARE(t.value("select 总数 from 影片资料 where 影片编号 = 'F2'"), std::string("3"));
        QVERIFY(film->hasFocus());
    }

    // Walks through all widgets under the view, so a control added later is covered without a
    // change here.
    void every_control_has_one_name_of_its_own_and_an_accessible_name() {
        testdb t;
        counterscreen screen(t);
        auto& view = screen.view;
        QMap<QString, int> names;
        for (QWidget* w : view.findChildren<QWidget*>()) {
            // Names starting with qt_ are given by Qt to the inner parts of its own widgets and
            // may repeat, so they are not counted.
            if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_")) ++names[w->objectName()];
            // These are the kinds of widget that a user types into, picks from or clicks. A new
            // kind of control has to be added to this list, or its names go unchecked.
            const bool actionable = qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                                    qobject_cast<QListWidget*>(w) || qobject_cast<QTabBar*>(w) ||
                                    qobject_cast<ui::clicklabel*>(w);
            if (actionable) {
                QVERIFY2(!w->objectName().isEmpty(), qPrintable(w->metaObject()->className()));
                QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
            }
        }
        for (auto it = names.cbegin(); it != names.cend(); ++it) QVERIFY2(it.value() == 1, qPrintable(it.key()));
        // The caption is read as a property, so the test need not know the label's class. The
        // spaces inside it are part of the expected text.
        QCOMPARE(child<QWidget>(view, "Labinfo(4)")->property("text").toString(), QString("演    员："));
        QCOMPARE(child<QWidget>(view, "Labinfo(14)")->property("text").toString(), QString("影片总数："));
    }

    // Moves the pointer over the screen after each stage of typing and looking up, then goes on
    // with a rental, so that a text changed by hovering shows either in a field or in the stored
    // row.
    void the_pointer_over_the_counter_leaves_every_typed_text_as_it_is() {
        testdb t;
        t.addfilm("F1", "英雄", 5);
        t.addfilm("F2", "无间道", 3);
        counterscreen screen(t);
        auto& view = screen.view;
        view.refresh();
        view.show();
        auto* film = child<QLineEdit>(view, "txtselect(0)");
        auto* customer = child<QLineEdit>(view, "txtselect(1)");
        auto* number = child<QLineEdit>(view, "txtinfo(0)");
        auto* search = child<QWidget>(view, "search(0)");
        auto* label1 = child<QLabel>(view, "Label1");
        auto* tabs = child<QTabBar>(view, "TabStrip1");
        // The hover-sensitive places: the search picture, the frame around the
        // fields and the member link, each visited on its own and then all together.
        const QList<QWidget*> places = {search, child<QWidget>(view, "xsgp"), child<QLabel>(view, "pd")};
        // Run before the lookup, after a new film is typed and after the number is edited, as the
        // fields are in a different state each time.
        auto passover = [&] {
            for (QWidget* w : places) rentora::testing::hover(w);
            rentora::testing::sweep(view);
        };

        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        rentora::testing::type(film, "英雄");
        rentora::testing::type(customer, "李四");
        passover();
        QCOMPARE(film->text(), QString("英雄"));
        QCOMPARE(customer->text(), QString("李四"));
        QTest::mouseClick(search, Qt::LeftButton);
        QCOMPARE(number->text(), QString("F1"));

        // A film typed after a lookup stays, and cannot be rented on the old one's number.
        film->selectAll();
        rentora::testing::type(film, "无间道");
        passover();
        QCOMPARE(film->text(), QString("无间道"));
        // The film field says 无间道 while the lookup was for F1. Renting now would book the wrong
        // disc, so the click is refused and no rental row is written.
        QTest::mouseClick(label1, Qt::LeftButton);
        QCOMPARE(QString::fromStdString(t.msg.last()), QString("请先查询影片！！！"));
        QCOMPARE(t.count("客户日志"), 0LL);
        rentora::testing::hover(search);
        QTest::mouseClick(search, Qt::LeftButton);
        QCOMPARE(number->text(), QString("F2"));

        // A number edited by hand after the lookup is the one the rental reads.
        number->selectAll();
        // The last lookup gave F2, and here number and name are both changed to the other film
        // without a new lookup.
        rentora::testing::type(number, "F1");
        film->selectAll();
        rentora::testing::type(film, "英雄");
        passover();
        QCOMPARE(number->text(), QString("F1"));
        QTest::mouseClick(label1, Qt::LeftButton);
        QCOMPARE(QString::fromStdString(t.msg.last()), QString("出租光盘成功！！！"));
        QCOMPARE(t.rows("select " + cols("客户日志") + " from 客户日志"),
                 std::vector<std::string>{"李四|F1|2026-12-22"});
        // F1 goes from 5 to 4 while F2 keeps its 3, which shows that the edited number was used
        // and not the one last looked up.
        QCOMPARE(t.value("select 总数 from 影片资料 where 影片编号 = 'F1'"), std::string("4"));
        QCOMPARE(t.value("select 总数 from 影片资料 where 影片编号 = 'F2'"), std::string("3"));
    }

    // No film is added to the database, so the two texts can only come from typing; a redraw that
    // filled the fields from a lookup or from older values would lose them.
    void a_menu_command_leaves_what_was_typed_at_the_counter() {
        testdb t;
        counterscreen screen(t);
        auto& view = screen.view;
        view.show();
        rentora::testing::type(child<QLineEdit>(view, "txtselect(0)"), "英雄");
        rentora::testing::type(child<QLineEdit>(view, "txtinfo(3)"), "张艺谋");
        // What the main window does after each menu command: the screen it
        // opened has closed, and the counter is drawn again.
        screen.win.run(command::pd);
        view.refresh();
        QCOMPARE(child<QLineEdit>(view, "txtselect(0)")->text(), QString("英雄"));
        QCOMPARE(child<QLineEdit>(view, "txtinfo(3)")->text(), QString("张艺谋"));
    }

    void the_member_link_opens_the_member_screen_in_lookup_mode() {
        testdb t;
        t.addfilm("F1", "英雄", 5);
        counterscreen screen(t);
        auto& view = screen.view;
        view.show();
        rentora::testing::type(child<QLineEdit>(view, "txtselect(0)"), "英雄");
        // Looks a film up first, so that the test can show the link leaves the counter's film in
        // place.
        QTest::mouseClick(child<QWidget>(view, "search(0)"), Qt::LeftButton);
        QTest::mouseClick(child<QLabel>(view, "pd"), Qt::LeftButton);
        QCOMPARE(int(screen.opener.opened.size()), 1);
        // The opener records which screen was asked for. The mode is passed separately, through
        // the shared curop, so both are checked.
        QVERIFY(screen.opener.opened[0] == screen::user);
        QCOMPARE(QString::fromStdString(t.shared.curop), QString("查询会员"));
        QCOMPARE(child<QLineEdit>(view, "txtinfo(0)")->text(), QString("F1"));
        // The counter still goes by its caption, whatever curop now says.
        QCOMPARE(child<QLabel>(view, "Label1")->text(), QString("销售光盘"));
    }
};

namespace {

// Runs `act` on the program's own modal box named `name` once it is open,
// from inside its event loop, as a person at the screen would.
void whenopen(const char* name, std::function<void(QWidget*)> act) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, name, act] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr || box->objectName() != name || !box->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        act(box);
    });
    poll->start();
}

// What a scanner types into whatever has the keyboard, one key after another:
// letters and digits, a blank, a tab, the Enter that ends a code, and a
// control code (Escape) that Code 128 can carry too.
void scaninto(QWidget* box) {
    QWidget* into = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : box;
    QTest::keyClicks(into, "FY01");
    QTest::keyClick(into, Qt::Key_Return);
    QTest::keyClicks(into, "yn N1");
    QTest::keyClick(into, Qt::Key_Tab);
    QTest::keyClick(into, Qt::Key_Space);
    QTest::keyClick(into, Qt::Key_Enter);
    QTest::keyClick(into, Qt::Key_Escape);
    QTest::qWait(300);  // a button's letter clicks it with a short animation
}

}  // namespace

class questiontest : public QObject {
    Q_OBJECT

private slots:
    void no_key_a_scanner_types_answers_the_undo_question_and_a_click_does() {
        testdb t;
        t.addfilm("F1", "英雄", 5);
        t.logon("店长");
        {
            counterform form;
            form.Label1.text = "销售光盘";
            form.txtselect = {control{"英雄"}, control{"李四"}};
            dblink link(t.db());
            counterdesk(t.ctx(), form, link).label1_click();
            QCOMPARE(QString::fromStdString(t.msg.last()), QString("销售光盘成功！！！"));
        }
        // The program's own boxes, not the recording port.
        ui::qtmsgport boxes;
        context ctx{t.db(), t.shared, boxes, t.clock, t.folders};
        rentora::testing::recordingopener opener;
        mainwindesk win(ctx, opener);
        win.loaded();
        ui::counterview view(win);
        view.show();
        QApplication::setActiveWindow(&view);
        QVERIFY(QTest::qWaitForWindowActive(&view));
        auto* undo = child<QLabel>(view, "undolast");
        const auto undone = [&] { return t.count("撤销记录"); };

        // Every message the undo tells is read and closed, whatever came before it.
        QStringList told;
        QTimer messages;
        QObject::connect(&messages, &QTimer::timeout, &messages, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (box == nullptr || box->objectName() != "message" || !box->isVisible()) return;
            told << box->findChild<QLabel*>("qt_msgbox_label")->text();
            QTest::mouseClick(box->findChildren<QPushButton*>().value(0), Qt::LeftButton);
        });
        messages.start(10);

        bool stayed = false;
        QStringList captions;
        whenopen("question", [&](QWidget* box) {
            scaninto(box);
            stayed = box->isVisible();
            for (auto* b : box->findChildren<QPushButton*>()) captions << b->text();
            if (stayed) QTest::mouseClick(box->findChild<QPushButton*>("no"), Qt::LeftButton);
        });
        QTest::mouseClick(undo, Qt::LeftButton);
        QVERIFY2(stayed, "a key answered the question");
        QCOMPARE(undone(), 0LL);
        QCOMPARE(t.value("select 总数 from 影片资料"), std::string("4"));
        QCOMPARE(told, QStringList());
        captions.sort();
        QCOMPARE(captions, QStringList({"否", "是"}));

        // Yes is a click on 是, and the outcome is told.
        whenopen("question", [&](QWidget* box) {
            scaninto(box);
            QTest::mouseClick(box->findChild<QPushButton*>("yes"), Qt::LeftButton);
        });
        QTest::mouseClick(undo, Qt::LeftButton);
        QTRY_COMPARE(told.size(), 1);
        QVERIFY2(told[0].startsWith("撤销成功！！！"), qPrintable(told[0]));
        QCOMPARE(undone(), 1LL);
        QCOMPARE(t.value("select 总数 from 影片资料"), std::string("5"));
    }

    void a_tab_change_sends_the_keyboard_back_to_the_film_and_the_next_scan_lands_there() {
        testdb t;
        t.addfilm("F1", "英雄", 5);
        t.addfilm("F2", "无间道", 3);
        counterscreen screen(t);
        auto& view = screen.view;
        view.show();
        QApplication::setActiveWindow(&view);
        QVERIFY(QTest::qWaitForWindowActive(&view));
        auto* film = child<QLineEdit>(view, "txtselect(0)");
        auto* customer = child<QLineEdit>(view, "txtselect(1)");
        auto* tabs = child<QTabBar>(view, "TabStrip1");
        QTest::mouseClick(film, Qt::LeftButton);
        for (int tab : {1, 2, 0}) {
            QTest::keyClicks(QApplication::focusWidget(), "F1");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QVERIFY(customer->hasFocus());
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
            QCOMPARE(tabs->currentIndex(), tab);
            QVERIFY2(film->hasFocus(), qPrintable(QString("tab %1").arg(tab)));
            // The next disc, scanned at once, is looked up and opens no member screen.
            QTest::keyClicks(QApplication::focusWidget(), "F2");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(child<QLineEdit>(view, "txtinfo(0)")->text(), QString("F2"));
            QCOMPARE(film->text(), QString("无间道"));
            QCOMPARE(customer->text(), QString());
            QCOMPARE(int(screen.opener.opened.size()), 0);
            film->setFocus();
            film->selectAll();
        }
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    countertest counter;
    questiontest question;
    return QTest::qExec(&counter, argc, argv) | QTest::qExec(&question, argc, argv);
}
#include "counter_test.moc"
