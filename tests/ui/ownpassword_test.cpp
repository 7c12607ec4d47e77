/*
 * Checks the dialog in which a logged-in clerk changes the login and unlock passwords. Two tests
 * open it from the main window's menu, act on it in a callback while it is modal, and afterwards
 * compare messages, stored values and what the login and lock forms accept. The third builds the
 * dialog directly to check masking and names. Callbacks record what they see in local variables,
 * and the assertions wait until the menu call has returned.
 */
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "menus.h"
#include "naming.h"
#include "shell/lock.h"
#include "shell/login.h"
#include "store/passwords.h"
#include "testdb.h"
#include "typing.h"
#include "ui/mainwindow.h"
#include "ui/ownpasswordview.h"

using namespace rentora;
using namespace rentora::testing;

class ownpasswordtest : public QObject {
    Q_OBJECT

private:
    // An ordinary clerk logged in, at the main window, which shows its own screens.
    struct counter {
        counter() {
            t.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values ('小王', ?, '普通管理员', ?)",
                   {dbvalue(hashpw("Clerk2", t.db().cost())), dbvalue(hashpw("Lock2", t.db().cost()))});
            // Comes before loaded, so that the window starts with 小王 logged in; the password
            // dialog works on that account.
            QVERIFY(loginas("小王", "Clerk2"));
            w.loaded();
            w.show();
        }
        // Uses the login logic without its window; the result tells whether the name and password
        // were accepted.
        bool loginas(const std::string& name, const std::string& pw) {
            loadmadesk form(t.ctx());
            form.Text1[0].text = name;
            form.Text1[1].text = pw;
            return form.qd_click();
        }
        // Does the same with the lock form, which checks the unlock password and not the login
        // one.
        bool unlocks(const std::string& typed) {
            spdesk lock(t.ctx());
            lock.Text1.text = typed;
            return lock.Command1_click();
        }
        // Must stay above w: members are built in the order of declaration, and w takes its
        // context from t.
        testdb t;
        ui::mainwindow w{t.ctx()};
    };

    static QLineEdit* field(QWidget* dialog, int i) {
        return dialog->findChild<QLineEdit*>(QString("Text1(%1)").arg(i));
    }
    // Fields beyond the end of the list keep their text, so a list of one entry corrects the old
    // password alone. The order is old password, new password twice, unlock password twice.
    static void fill(QWidget* dialog, const QStringList& typed) {
        for (int i = 0; i < typed.size(); ++i) {
            field(dialog, i)->clear();
            type(field(dialog, i), typed[i]);
        }
    }
    static void click(QWidget* dialog, const char* button) {
        auto* b = dialog->findChild<QPushButton*>(button);
        QTest::mouseMove(b);
        QTest::mouseClick(b, Qt::LeftButton);
    }

private slots:
    void a_clerk_changes_both_passwords_through_the_menu() {
        counter c;
        QStringList afterwrong;
        bool stayed = false, closed = false;
        // Registered before the menu is used, because choosing the entry does not return while the
        // dialog is open.
        whenmodal("ownpassword", [&](QWidget* dialog) {
            // clerk2 differs from the real Clerk2 in case alone, which is enough for the first
            // attempt to be refused.
            fill(dialog, {"clerk2", "Fresh3", "Fresh3", "Open4", "Open4"});
            click(dialog, "Command1");
            stayed = dialog->isVisible();
            // A refusal must leave all five entries in place, so that the clerk can correct one
            // without typing the rest again.
            for (int i = 0; i < 5; ++i) afterwrong << field(dialog, i)->text();
            fill(dialog, {"Clerk2"});
            // Enter in a field is the same as 确定.
            QTest::keyClick(field(dialog, 4), Qt::Key_Return);
            closed = !dialog->isVisible();
            if (!closed) qobject_cast<QDialog*>(dialog)->done(QDialog::Rejected);  // rather than hang
        });
        QVERIFY(choose(c.w, "系统配置", "修改密码"));
        QVERIFY(stayed);
        QCOMPARE(afterwrong, (QStringList{"clerk2", "Fresh3", "Fresh3", "Open4", "Open4"}));
        QVERIFY(closed);
        // The first message belongs to the refused attempt and the last to the one sent with
        // Enter.
        QCOMPARE(QString::fromStdString(c.t.msg.texts().front()), QString("原登录密码错误！！！"));
        QCOMPARE(QString::fromStdString(c.t.msg.last()), QString("密码已修改！！！"));
        // Tried both ways: the old password must stop working, not just the new one start.
        QVERIFY(!c.loginas("小王", "Clerk2"));
        QVERIFY(c.loginas("小王", "Fresh3"));
        QVERIFY(!c.unlocks("Lock2"));
        QVERIFY(c.unlocks("Open4"));
    }

    void cancel_or_escape_stores_nothing() {
        for (const char* leave : {"Command2", "escape"}) {
            // Made afresh on each pass, so that both ways of leaving start from the same stored
            // passwords.
            counter c;
            const QString before = QString::fromStdString(c.t.value("select 密码 from 管理员 where 名字 = '小王'"));
            bool closed = false;
            whenmodal("ownpassword", [&](QWidget* dialog) {
                // The old password is right and the new ones agree, so a mistake in these is not
                // what keeps the row unchanged.
                fill(dialog, {"Clerk2", "Fresh3", "Fresh3"});
                if (QString(leave) == "escape") {
                    QTest::keyClick(field(dialog, 2), Qt::Key_Escape);
                } else {
                    click(dialog, leave);
                }
                closed = !dialog->isVisible();
                if (!closed) qobject_cast<QDialog*>(dialog)->done(QDialog::Rejected);  // rather than hang
            });
            QVERIFY(choose(c.w, "系统配置", "修改密码"));
            QVERIFY2(closed, leave);
            QVERIFY(c.t.msg.shown.empty());
            QCOMPARE(QString::fromStdString(c.t.value("select 密码 from 管理员 where 名字 = '小王'")), before);
        }
    }

    void every_field_is_masked_and_every_control_named() {
        testdb t;
        ui::ownpasswordview dialog(t.ctx());
        QCOMPARE(dialog.windowTitle(), QString("修改密码"));
        QCOMPARE(namecheck(dialog), QString());
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(field(&dialog, i)->echoMode(), QLineEdit::Password);
            // The labels are indexed like the fields, so the two must be kept in the same order.
            QCOMPARE(field(&dialog, i)->accessibleName(), QString(ui::ownpasswordview::labels[i]));
        }
        QCOMPARE(dialog.findChild<QPushButton*>("Command1")->accessibleName(), QString("确定"));
        QCOMPARE(dialog.findChild<QPushButton*>("Command2")->accessibleName(), QString("取消"));
    }
};

QTEST_MAIN(ownpasswordtest)
#include "ownpassword_test.moc"
