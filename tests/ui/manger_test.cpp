/*
 * Drives the screen that adds, modifies, deletes and looks up rows of 管理员 through its real
 * controls, then checks the outcome in the database, in the messages and in the fields. The tests
 * set curop before building the view, since it selects the mode. In modify mode a search fills the
 * fields and puts a mask where the passwords would be; saving with qd must tell a mask left alone
 * or shortened from a newly typed password. Each test has a database of its own, so none depends
 * on another having run.
 */
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QtTest>

#include "controls.h"
#include "naming.h"
#include "pointer.h"
#include "shell/login.h"
#include "store/passwords.h"
#include "testdb.h"
#include "typing.h"
#include "ui/mangerview.h"
#include "ui/widgets.h"

using namespace rentora;
using rentora::testing::child;
using rentora::testing::testdb;

namespace {

// Records each message with what the name field showed on the screen then.
class screenmsg : public msgport {
public:
    // Set after the view is built, because the view's context already refers to this port. It must
    // be set before the first message, since show reads the name field through it.
    QWidget* view = nullptr;
    QStringList seen;
    void show(const std::string& text, icon) override {
        seen << QString::fromStdString(text) + " / " + view->findChild<QLineEdit*>("Text1(0)")->text();
    }
};

}  // namespace

class mangertest : public QObject {
    Q_OBJECT

private:
    // Takes any widget, because qd and Label2, which act as buttons here, are labels.
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // Adds 小王 with Old-pw for logging in and Old-un for unlocking, both stored as hashes made with
    // the cost of the test database.
    static void addwang(testdb& t) {
        t.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values ('小王', ?, '普通管理员', ?)",
               {dbvalue(hashpw("Old-pw", t.db().cost())), dbvalue(hashpw("Old-un", t.db().cost()))});
    }

private slots:
    void the_screen_is_a_fixed_dialog_with_masked_named_fields() {
        testdb t;
        t.shared.curop = "添加管理员";
        ui::mangerview view(t.ctx());
        QCOMPARE(view.windowTitle(), QString("操作员管理"));
        QVERIFY(!(view.windowFlags() & Qt::WindowCloseButtonHint));
        // Equal minimum and maximum sizes leave the user nothing to resize.
        QCOMPARE(view.minimumSize(), view.maximumSize());
        for (const char* pw : {"Text1(1)", "Text1(3)"}) {
            QCOMPARE(child<QLineEdit>(view, pw)->echoMode(), QLineEdit::Password);
            // The style is asked with the field itself as the widget, since a style may answer
            // differently for different widgets.
            QCOMPARE(child<QLineEdit>(view, pw)->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                                    child<QLineEdit>(view, pw)),
                     int('*'));
        }
        QCOMPARE(child<QLineEdit>(view, "Text1(0)")->accessibleName(), QString("管理员姓名："));
        QCOMPARE(child<QComboBox>(view, "Combo1")->accessibleName(), QString("管理员级别："));
        QCOMPARE(child<QLineEdit>(view, "Text1(3)")->accessibleName(), QString("解屏密码："));
        QCOMPARE(child<QLineEdit>(view, "txtselect(0)")->accessibleName(), QString("查询信息："));
        QCOMPARE(child<QWidget>(view, "search(0)")->accessibleName(), QString("查询"));
        // The leading spaces belong to the label's text but must not reach the accessible name
        // checked next.
        QCOMPARE(child<QLabel>(view, "qd")->text(), QString("       添加"));
        QCOMPARE(child<QLabel>(view, "qd")->accessibleName(), QString("添加"));
        QCOMPARE(child<QLabel>(view, "Label2")->text(), QString("      返回"));
        // While adding there is no account to look up, so the search field is locked and the name
        // field is open. In the lookup mode below, the search field is open.
        QVERIFY(child<QLineEdit>(view, "txtselect(0)")->isReadOnly());
        QVERIFY(!child<QLineEdit>(view, "Text1(0)")->isReadOnly());
        QCOMPARE(child<QComboBox>(view, "Combo1")->count(), 2);
        // The indices have a gap: the fields are Text1(0), Text1(1) and Text1(3).
        QVERIFY(view.findChild<QWidget*>("Text1(2)") == nullptr);

        t.shared.curop = "管理员查询";
        ui::mangerview lookup(t.ctx());
        // Needed for the checks below: before it is shown, a view's children all report that they
        // are not visible, so the hidden ones would prove nothing.
        lookup.show();
        QVERIFY(!child<QLabel>(lookup, "qd")->isVisible());
        QVERIFY(!child<QLabel>(lookup, "Image1(0)")->isVisible());
        QVERIFY(!child<QLabel>(lookup, "Image2(0)")->isVisible());
        QVERIFY(child<QLabel>(lookup, "Label2")->isVisible());
        QVERIFY(!child<QLineEdit>(lookup, "txtselect(0)")->isReadOnly());
    }

    void modify_through_the_controls_keeps_the_masked_password() {
        testdb t;
        addwang(t);
        t.shared.curop = "修改管理员";
        ui::mangerview view(t.ctx());
        view.show();
        rentora::testing::type(child<QLineEdit>(view, "txtselect(0)"), "小王");
        click(child<QWidget>(view, "search(0)"));
        QCOMPARE(child<QLineEdit>(view, "Text1(0)")->text(), QString("小王"));
        QCOMPARE(child<QComboBox>(view, "Combo1")->currentText(), QString("普通管理员"));
        // The fields show a mask, never what is stored.
        QCOMPARE(child<QLineEdit>(view, "Text1(1)")->displayText(), QString("********"));
        // The echo mode would show any eight characters as asterisks, so the real text is checked
        // as well: the stored hash must not be in the field.
        QVERIFY(!ishash(child<QLineEdit>(view, "Text1(1)")->text().toStdString()));
        // A level typed freely, and a new unlock password in place of the mask.
        auto* level = child<QComboBox>(view, "Combo1")->lineEdit();
        // Selected first, so that the typing replaces 普通管理员 instead of being added to it.
        level->selectAll();
        rentora::testing::type(level, "值班经理");
        child<QLineEdit>(view, "Text1(3)")->clear();
        rentora::testing::type(child<QLineEdit>(view, "Text1(3)"), "New-un");
        click(child<QWidget>(view, "qd"));
        QCOMPARE(QString::fromStdString(t.msg.last()), QString("修改成功！！！"));
        // A freely typed level is saved with the account but does not become a third entry in the
        // list.
        QCOMPARE(child<QComboBox>(view, "Combo1")->count(), 2);
        QCOMPARE(QString::fromStdString(t.value("select 级别 from 管理员 where 名字 = '小王'")), QString("值班经理"));

        // Text1(1) was never touched, so its mask must not have been saved as a password: Old-pw
        // still has to log in.
        loadmadesk login(t.ctx());
        login.Text1[0].text = "小王";
        login.Text1[1].text = "Old-pw";
        QVERIFY(login.qd_click());
        const std::string unlock = t.value("select 解屏密码 from 管理员 where 名字 = '小王'");
        QVERIFY(verifyhash(unlock, "New-un"));
        QVERIFY(!verifyhash(unlock, "Old-un"));
    }

    void the_pointer_over_the_screen_leaves_every_typed_text_as_it_is() {
        testdb t;
        t.shared.curop = "添加管理员";
        ui::mangerview view(t.ctx());
        view.show();
        rentora::testing::type(child<QLineEdit>(view, "Text1(0)"), "小李");
        rentora::testing::type(child<QLineEdit>(view, "Text1(1)"), "Li-pw");
        rentora::testing::type(child<QLineEdit>(view, "Text1(3)"), "Li-un");
        rentora::testing::type(child<QComboBox>(view, "Combo1")->lineEdit(), "普通管理员");
        // Runs after all the typing and before the save, so a text altered by the pointer passing
        // over its control would end up in the row read below.
        rentora::testing::sweep(view);
        click(child<QWidget>(view, "qd"));
        QCOMPARE(QString::fromStdString(t.value("select 级别 from 管理员 where 名字 = '小李'")), QString("普通管理员"));
        QVERIFY(verifyhash(t.value("select 密码 from 管理员 where 名字 = '小李'"), "Li-pw"));
        QVERIFY(verifyhash(t.value("select 解屏密码 from 管理员 where 名字 = '小李'"), "Li-un"));
    }

    void a_partly_erased_mask_keeps_the_password_and_a_typed_character_replaces_it() {
        testdb t;
        addwang(t);
        // Kept as the stored string, so the comparison at the end demands an unchanged column and
        // not just a hash that still accepts Old-pw.
        const std::string oldpw = t.value("select 密码 from 管理员 where 名字 = '小王'");
        t.shared.curop = "修改管理员";
        ui::mangerview view(t.ctx());
        view.show();
        rentora::testing::type(child<QLineEdit>(view, "txtselect(0)"), "小王");
        click(child<QWidget>(view, "search(0)"));
        auto* pw = child<QLineEdit>(view, "Text1(1)");
        auto* unlock = child<QLineEdit>(view, "Text1(3)");
        // Three characters of the mask erased from its end.
        pw->setFocus();
        // Puts the cursor at the end, so that the three backspaces shorten the mask from eight
        // characters to five.
        QTest::keyClick(pw, Qt::Key_End);
        for (int i = 0; i < 3; ++i) QTest::keyClick(pw, Qt::Key_Backspace);
        QCOMPARE(pw->displayText(), QString("*****"));
        // Typed in the middle of the mask: the mask goes, the typing stays.
        unlock->setFocus();
        // Position 4 is the middle of the eight-character mask. Were the mask treated as ordinary
        // text, the result would be New-un with four mask characters on either side.
        unlock->setCursorPosition(4);
        rentora::testing::type(unlock, "New-un");
        QCOMPARE(unlock->text(), QString("New-un"));
        click(child<QWidget>(view, "qd"));
        QCOMPARE(QString::fromStdString(t.msg.last()), QString("修改成功！！！"));
        QCOMPARE(t.value("select 密码 from 管理员 where 名字 = '小王'"), oldpw);
        QVERIFY(verifyhash(t.value("select 解屏密码 from 管理员 where 名字 = '小王'"), "New-un"));
    }

    void delete_shows_the_account_under_its_message_then_empties_the_fields() {
        testdb t;
        addwang(t);
        screenmsg msg;
        // Built by hand from the parts of t, so that messages go to msg and not to t.msg.
        context ctx{t.db(), t.shared, msg, t.clock, t.folders};
        t.shared.curop = "删除管理员";
        ui::mangerview view(ctx);
        msg.view = &view;
        view.show();
        rentora::testing::type(child<QLineEdit>(view, "txtselect(0)"), "小王");
        // No search comes first: the name stands only in the search field, so the delete itself
        // has to load the account into the fields.
        click(child<QWidget>(view, "qd"));
        // The name was still on the screen when the message came; the checks below find the fields
        // empty once the click has returned.
        QCOMPARE(msg.seen, QStringList{"删除成功！！！ / 小王"});
        QCOMPARE(child<QLineEdit>(view, "Text1(0)")->text(), QString());
        QCOMPARE(child<QLineEdit>(view, "Text1(1)")->text(), QString());
        QCOMPARE(child<QComboBox>(view, "Combo1")->currentText(), QString());
        // The row that is left is the one the test database starts with.
        QCOMPARE(t.count("管理员"), 1LL);
    }

    void only_label2_closes_and_asks_nothing() {
        testdb t;
        t.shared.curop = "修改管理员";
        ui::mangerview view(t.ctx());
        view.show();
        // Leaves something unsaved, the case in which a screen might ask before closing.
        rentora::testing::type(child<QLineEdit>(view, "Text1(0)"), "未保存");
        // Escape would normally reject a QDialog and close() would hide it; this screen has to
        // stay open through both.
        QTest::keyClick(&view, Qt::Key_Escape);
        QVERIFY(view.isVisible());
        view.close();
        QVERIFY(view.isVisible());
        click(child<QWidget>(view, "Label2"));
        QVERIFY(!view.isVisible());
        QCOMPARE(view.result(), int(QDialog::Accepted));
        QVERIFY(t.msg.shown.empty());
        QCOMPARE(t.count("管理员"), 1LL);
    }

    void every_control_has_a_name_of_its_own_and_an_accessible_name() {
        testdb t;
        t.shared.curop = "修改管理员";
        ui::mangerview view(t.ctx());
        QCOMPARE(rentora::testing::namecheck(view), QString());
    }
};

QTEST_MAIN(mangertest)
#include "manger_test.moc"
