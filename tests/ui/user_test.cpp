/*
 * Drives userview through its child widgets, found by object name, and checks the outcome in three
 * places: the widgets, the messages recorded in t.msg and the rows of 客户. Each test builds its own
 * testdb, sets shared.curop to the wanted mode and then constructs the view from t.ctx(), so no
 * state passes from one test to the next. The testdb is declared before the view and so outlives
 * it.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QtTest>

#include "naming.h"
#include "pointer.h"
#include "testdb.h"
#include "typing.h"
#include "ui/userview.h"
#include "ui/widgets.h"

using rentora::icon;
using rentora::testing::cols;
using rentora::testing::testdb;
using rentora::ui::userview;

class user_test : public QObject {
    Q_OBJECT

private:
    // Builds the object name, so 2 gives "Text1(2)". An index with no such child gives null, which
    // the callers do not check. The indexes 0 to 4 follow the columns: number, name, phone, OICQ,
    // e-mail.
    static QLineEdit* field(userview& v, int i) { return v.findChild<QLineEdit*>(QString("Text1(%1)").arg(i)); }
    // Only QLabel children are found. A QVERIFY that fails in a helper leaves the helper alone:
    // the test is marked failed but runs on.
    static void click(userview& v, const char* control) {
        auto* w = v.findChild<QLabel*>(control);
        QVERIFY(w);
        QTest::mouseClick(w, Qt::LeftButton);
    }

private slots:
    void registers_a_member_through_the_controls() {
        testdb t;
        t.shared.curop = "添加新会员";
        userview v(t.ctx());
        v.show();
        QCOMPARE(v.windowTitle(), QString("客户管理"));
        // Equal minimum and maximum sizes mean that the window cannot be resized.
        QCOMPARE(v.minimumSize(), v.maximumSize());
        QVERIFY(!(v.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(v.findChild<QLineEdit*>("txtselect(0)")->isReadOnly());
        QVERIFY(v.findChild<QComboBox*>("comsel(0)")->lineEdit()->isReadOnly());
        // The visible caption is padded with spaces; the accessible name must come without them.
        QCOMPARE(v.findChild<QLabel*>("qd")->text(), QString("       添加"));
        QCOMPARE(v.findChild<QLabel*>("qd")->accessibleName(), QString("添加"));
        QCOMPARE(field(v, 1)->accessibleName(), QString("客户姓名："));
        // With no member in the table yet, the number offered is 1.
        QCOMPARE(field(v, 0)->text(), QString("1"));

        // The number field takes digits only, Backspace included.
        QTest::keyClicks(field(v, 0), "2a");
        QTest::keyClick(field(v, 0), Qt::Key_Backspace);
        // "1" plus the accepted "2" makes "12". The "a" and the Backspace are each refused with
        // one message, hence the two texts below.
        QCOMPARE(field(v, 0)->text(), QString("12"));
        QCOMPARE(t.msg.texts(), (std::vector<std::string>{"请输入数字！！！", "请输入数字！！！"}));
        // Delete types no character and still erases.
        field(v, 0)->setCursorPosition(0);
        QTest::keyClick(field(v, 0), Qt::Key_Delete);
        // With the cursor before the "1", Delete turns "12" into "2", the number the saved row
        // carries below.
        QCOMPARE(field(v, 0)->text(), QString("2"));
        t.msg.clear();

        // The apostrophe must reach the table unharmed, and Backspace must work in a field without
        // the digits rule: "O'Brien" becomes "O'Brie".
        QTest::keyClicks(field(v, 1), "O'Brien");
        QTest::keyClick(field(v, 1), Qt::Key_Backspace);
        QTest::keyClicks(field(v, 2), "13800");
        QTest::keyClicks(field(v, 4), "ob@example.com");
        click(v, "qd");
        QCOMPARE(t.msg.last(), std::string("用户注册成功！！！"));
        // Text1(3) was left empty, which gives the two bars in a row.
        QCOMPARE(t.rows("select " + cols("客户") + " from 客户"),
                 (std::vector<std::string>{"2|O'Brie|13800||ob@example.com"}));
        for (int i = 0; i < 5; ++i) QCOMPARE(field(v, i)->text(), QString());

        // Escape leaves the screen open; Label2 closes it.
        QTest::keyClick(&v, Qt::Key_Escape);
        QVERIFY(v.isVisible());
        click(v, "Label2");
        QVERIFY(!v.isVisible());
        QCOMPARE(v.result(), int(QDialog::Accepted));
    }

    void the_pointer_over_the_screen_leaves_every_typed_text_as_it_is() {
        testdb t;
        t.shared.curop = "添加新会员";
        userview v(t.ctx());
        v.show();
        rentora::testing::type(field(v, 1), "王五");
        QTest::keyClicks(field(v, 2), "139");
        QTest::keyClicks(field(v, 3), "x");  // refused with a message, which redraws the screen
        QTest::keyClicks(field(v, 4), "w@example.com");
        // The sweep comes after all the typing, so that a redraw caused by the pointer would have
        // text to lose.
        rentora::testing::sweep(v);
        QCOMPARE(field(v, 1)->text(), QString("王五"));
        click(v, "qd");
        // The untouched number field gives 1, and the empty fourth column shows that the "x" was
        // not kept.
        QCOMPARE(t.rows("select " + cols("客户") + " from 客户"),
                 (std::vector<std::string>{"1|王五|139||w@example.com"}));
    }

    void looks_a_member_up_with_the_commit_hidden() {
        testdb t;
        t.exec(
            "insert into 客户 (客户号, 客户姓名, 电话, \"OICQ\", \"Email\") values ('7', '张三', '111', '222', 'a@b')");
        t.shared.curop = "查询会员";
        userview v(t.ctx());
        v.show();
        // isVisible is false for every child of a window not yet shown, so these checks count only
        // after v.show().
        QVERIFY(!v.findChild<QLabel*>("qd")->isVisible());
        QVERIFY(!v.findChild<QLabel*>("Image1(0)")->isVisible());
        QVERIFY(v.findChild<QLabel*>("Image1(1)")->isVisible());
        auto* comsel = v.findChild<QComboBox*>("comsel(0)");
        QCOMPARE(comsel->currentText(), QString("客户姓名"));
        // Moves the search from 客户姓名 to the next column offered; the "7" typed below then finds
        // the member by number.
        comsel->setCurrentIndex(1);
        QTest::keyClicks(v.findChild<QLineEdit*>("txtselect(0)"), "7");
        click(v, "search(0)");
        QCOMPARE(field(v, 1)->text(), QString("张三"));
        QCOMPARE(field(v, 4)->text(), QString("a@b"));
        QVERIFY(t.msg.shown.empty());
        QCOMPARE(v.findChild<QLabel*>("search(0)")->accessibleName(), QString("查询"));
    }

    void every_control_has_a_name_of_its_own_and_an_accessible_name() {
        testdb t;
        t.shared.curop = "修改会员";
        userview v(t.ctx());
        // namecheck returns its complaint as text, so a failed comparison prints what is wrong.
        QCOMPARE(rentora::testing::namecheck(v), QString());
    }

    void text_from_an_input_method_meets_the_digits_rule_too() {
        testdb t;
        t.shared.curop = "修改会员";
        userview v(t.ctx());
        v.show();
        // Sends the text as an input method does, without key events, so a rule that only watched
        // keys would miss it. sendEvent returns after delivery, which lets the event live on the
        // stack.
        auto commit = [](QWidget* w, const QString& text) {
            QInputMethodEvent e;
            e.setCommitString(text);
            QApplication::sendEvent(w, &e);
        };
        commit(field(v, 2), "138");
        QCOMPARE(field(v, 2)->text(), QString("138"));
        QVERIFY(t.msg.shown.empty());
        for (int i : {0, 2, 3}) {
            // A character that is no digit, a full-width digit, and a mix whose leading 9 must not
            // slip in: the commit is refused whole.
            for (const char* text : {"号", "１", "9号"}) {
                t.msg.clear();
                const QString before = field(v, i)->text();
                commit(field(v, i), text);
                QCOMPARE(field(v, i)->text(), before);
                // One message for each commit, even for the two characters of "9号"; typed keys are
                // answered one by one.
                QCOMPARE(t.msg.shown,
                         (std::vector<std::pair<std::string, icon>>{{"请输入数字！！！", icon::information}}));
            }
        }
        // The name and the e-mail take any text.
        t.msg.clear();
        commit(field(v, 1), "张三");
        commit(field(v, 4), "张@例子");
        QCOMPARE(field(v, 1)->text(), QString("张三"));
        QCOMPARE(field(v, 4)->text(), QString("张@例子"));
        QVERIFY(t.msg.shown.empty());
    }
};

QTEST_MAIN(user_test)
#include "user_test.moc"
