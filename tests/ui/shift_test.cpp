/*
 * Checks the handing over of the counter from one administrator to the next in the real main
 * window. The shop fixture logs 店长 in and shows the window; a test then picks the menu item, on
 * which the counter is emptied and the login comes back. A modal screen holds up the call that
 * opened it, so what is to be done in it is handed to whenmodal beforehand. Those callbacks note
 * what they see in local variables and must close the screen, and the test checks the notes once
 * the call has returned.
 */
#include <QAccessible>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QtTest>

#include "menus.h"
#include "shell/login.h"
#include "store/passwords.h"
#include "testdb.h"
#include "typing.h"
#include "ui/mainwindow.h"
#include "ui/widgets.h"

using namespace rentora;
using namespace rentora::testing;

namespace {

// The window shows its own screens; only the end of the program is recorded,
// so that the test's application goes on.
struct showingopener : openerport {
    // Null until the fixture fills it in: the window takes the opener when it is built, so the
    // opener has to exist first. open and relogin use it unchecked and may be called only after
    // that.
    ui::mainwindow* window = nullptr;
    void open(screen s) override { window->open(s); }
    bool relogin() override { return window->relogin(); }
    void quit() override { ++quits; }
    int quits = 0;
};

// Types a name and a password into the login and clicks 确定. A login that
// should have taken them and stayed is left, so that the test fails rather than hangs.
void logsin(QWidget* login, const QString& name, const QString& pw, bool good = true) {
    type(login->findChild<QLineEdit*>("Text1(0)"), name);
    type(login->findChild<QLineEdit*>("Text1(1)"), pw);
    auto* qd = login->findChild<QWidget*>("qd");
    QTest::mouseMove(qd);
    QTest::mouseClick(qd, Qt::LeftButton);
    // With good set to false the caller expects the login to refuse and stay, and has to close it
    // itself.
    if (good && login->isVisible()) qobject_cast<QDialog*>(login)->done(QDialog::Rejected);
}

}  // namespace

// Every test makes its own shop, so no login, message or typed text passes from one to another.
// The fixture stands outside the slots section and is not run as a test.
class shifttest : public QObject {
    Q_OBJECT

private:
    // The constructor's body runs when the database, the opener and the window already exist. It
    // adds the second administrator and a film, logs in, and only then loads and shows the window.
    struct shop {
        shop() {
            // Each password is stored as a hash made with the database's own cost. 小王 gets
            // different words for login and unlocking, so one cannot pass for the other.
            t.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values ('小王', ?, '普通管理员', ?)",
                   {dbvalue(hashpw("Clerk2", t.db().cost())), dbvalue(hashpw("Lock2", t.db().cost()))});
            t.exec("update 管理员 set 解屏密码 = ? where 名字 = '店长'", {dbvalue(hashpw("Lock1", t.db().cost()))});
            t.addfilm("1", "影片");
            // This login goes through the login's logic directly, with no dialog, so the window
            // loads with an administrator already known.
            loadmadesk first(t.ctx());
            first.Text1[0].text = testdb::admin;
            first.Text1[1].text = testdb::adminpw;
            first.qd_click();
            opener.window = &w;
            w.loaded();
            w.show();
        }
        QString status() { return w.findChild<QLabel*>("StatusBar1")->text(); }
        QLineEdit* field(const char* name) { return w.findChild<QLineEdit*>(name); }
        // A film looked up and a customer typed, as a clerk leaves the counter.
        void busycounter() {
            type(field("txtselect(0)"), "影片");
            type(field("txtselect(1)"), "客户");
            // The lookup fills the film's details, so the counter holds both typed text and found
            // text, and a later check can see either kind being left behind.
            QTest::mouseClick(w.findChild<QWidget*>("search(0)"), Qt::LeftButton);
            QCOMPARE(field("txtinfo(1)")->text(), QString("影片"));
        }
        // A failed check in a helper leaves only the helper: the test is marked as failed but goes
        // on.
        void emptycounter() {
            for (const char* f : {"txtselect(0)", "txtselect(1)", "txtinfo(0)", "txtinfo(1)", "txtinfo(3)"}) {
                QVERIFY2(field(f)->text().isEmpty(), f);
            }
            QCOMPARE(w.findChild<QListWidget*>("lstinfo")->count(), 0);
        }

        // The order of these three matters. The window is built from the other two, so it must
        // come last, and being last it is destroyed first.
        testdb t;
        showingopener opener;
        ui::mainwindow w{t.ctx(), &opener};
    };

private slots:
    void the_next_clerk_logs_in_over_an_empty_counter_and_their_level_counts() {
        shop s;
        s.busycounter();
        QString behind, name;
        bool cleared = false;
        whenmodal("loadma", [&](QWidget* login) {
            // Read while the login is open, as the status names the next clerk as soon as the
            // login succeeds. These notes show that the counter, the status and the current
            // administrator were emptied before anyone could log in.
            behind = s.status();
            cleared = s.field("txtselect(0)")->text().isEmpty() && s.field("txtinfo(1)")->text().isEmpty();
            name = QString::fromStdString(s.t.shared.curadmin);
            logsin(login, "小王", "Clerk2");
        });
        QVERIFY(choose(s.w, "系统配置", "切换管理员"));
        QCOMPARE(behind, QString());
        QVERIFY(cleared);
        QCOMPARE(name, QString());
        QCOMPARE(s.status(), QString("当前的管理员：小王"));
        s.emptycounter();
        QCOMPARE(QString::fromStdString(s.t.shared.curadmin), QString("小王"));
        QVERIFY(s.w.isVisible());
        QCOMPARE(s.opener.quits, 0);

        // The ordinary account is refused the administrator screen at once...
        QVERIFY(choose(s.w, "操作员管理", "[ 添加管理员 ]"));
        QCOMPARE(QString::fromStdString(s.t.msg.last()), QString("对不起，您没有此权限！！！"));
        // ...and the senior one, logged in again, gets it.
        whenmodal("loadma", [&](QWidget* login) { logsin(login, "店长", "Secret1"); });
        QVERIFY(choose(s.w, "系统配置", "切换管理员"));
        bool opened = false;
        whenmodal("manger", [&](QWidget* screen) {
            opened = true;
            // Closes the screen so that the choose call that opened it can return.
            qobject_cast<QDialog*>(screen)->reject();
        });
        // Drops the refusal shown to 小王, so that the list of messages being empty at the end
        // speaks for 店长 alone.
        s.t.msg.clear();
        QVERIFY(choose(s.w, "操作员管理", "[ 添加管理员 ]"));
        QVERIFY(opened);
        QVERIFY(s.t.msg.shown.empty());
    }

    void a_wrong_password_keeps_the_login_and_escape_or_exit_ends_the_program() {
        for (const char* leave : {"escape", "Label2"}) {
            // A new shop for each way out, as the first round ends with nobody logged in.
            shop s;
            bool stayed = false;
            whenmodal("loadma", [&](QWidget* login) {
                logsin(login, "小王", "wrong", false);
                stayed = login->isVisible();
                if (QString(leave) == "escape") {
                    QTest::keyClick(login->findChild<QLineEdit*>("Text1(0)"), Qt::Key_Escape);
                } else {
                    QTest::mouseClick(login->findChild<QWidget*>("Label2"), Qt::LeftButton);
                }
            });
            QVERIFY(choose(s.w, "系统配置", "切换管理员"));
            QVERIFY2(stayed, leave);
            QCOMPARE(QString::fromStdString(s.t.msg.last()), QString("没有此用户！！！"));
            QCOMPARE(s.opener.quits, 1);
            // Leaving the login does not bring the former administrator back: nobody is logged in
            // when the program is asked to end.
            QCOMPARE(QString::fromStdString(s.t.shared.curadmin), QString());
            QCOMPARE(s.status(), QString());
        }
    }

    void an_open_screen_is_closed_before_the_login_comes_back() {
        shop s;
        bool blocked = false, closed = false;
        whenmodal("cdm", [&](QWidget* screen) {
            // The menu bar takes no click while the screen is shown modally...
            blocked = openmenu(s.w, "系统配置") == nullptr;
            // ...but the item may still come, from a shortcut or a window that does not block.
            whenmodal("loadma", [&](QWidget* login) {
                // Noted when the login appears, which is the moment by which the catalogue screen
                // must be gone.
                closed = !screen->isVisible();
                logsin(login, "小王", "Clerk2");
            });
            s.w.findChild<QAction*>("切换管理员")->trigger();
            if (screen->isVisible()) qobject_cast<QDialog*>(screen)->done(QDialog::Rejected);  // rather than hang
        });
        QVERIFY(choose(s.w, "光盘管理", "[ 光盘查询 ]"));
        QVERIFY(blocked);
        QVERIFY(closed);
        QCOMPARE(s.status(), QString("当前的管理员：小王"));
        // Two modal screens were nested here, and neither may be left over to block the window.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    void the_lock_shown_lets_no_change_of_administrator_through() {
        shop s;
        s.busycounter();
        bool blocked = false, stayed = false;
        int logins = 0;
        // Set before the lock is shown and expected to stay unused while it is. The same callback
        // then answers the login at the end of the test, where the count goes from 0 to 1.
        whenmodal("loadma", [&](QWidget* login) {
            ++logins;
            qobject_cast<QDialog*>(login)->done(QDialog::Rejected);
        });
        whenmodal("sp", [&](QWidget* lock) {
            blocked = openmenu(s.w, "系统配置") == nullptr;
            s.w.findChild<QAction*>("切换管理员")->trigger();
            stayed = lock->isVisible();
            type(lock->findChild<QLineEdit*>("Text1"), "Lock1");
            QTest::mouseClick(lock->findChild<QPushButton*>("Command1"), Qt::LeftButton);
            if (lock->isVisible()) qobject_cast<QDialog*>(lock)->done(QDialog::Accepted);  // rather than hang
        });
        auto* toolbar = s.w.findChild<QToolBar*>("Toolbar1");
        // The toolbar makes this button itself, so it is reached through its action.
        QWidget* button = toolbar->widgetForAction(s.w.findChild<QAction*>("锁屏系统启动"));
        QTest::mouseMove(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(blocked);
        QVERIFY(stayed);
        QCOMPARE(logins, 0);
        QCOMPARE(s.opener.quits, 0);
        QCOMPARE(s.status(), QString("当前的管理员：店长"));
        // The refused change must leave the counter alone as well: the typed film and the details
        // found for it are still there after unlocking.
        QCOMPARE(s.field("txtselect(0)")->text(), QString("影片"));
        QCOMPARE(s.field("txtinfo(1)")->text(), QString("影片"));
        // Once the lock is open, the item runs again: here its login is left, which ends the program.
        QVERIFY(choose(s.w, "系统配置", "切换管理员"));
        QCOMPARE(logins, 1);
        QCOMPARE(s.opener.quits, 1);
    }

    void both_items_have_accessible_names_in_the_menu() {
        shop s;
        QMenu* menu = openmenu(s.w, "系统配置");
        QVERIFY(menu != nullptr);
        QStringList names;
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(menu);
        for (int i = 0; i < access->childCount(); ++i) names << access->child(i)->text(QAccessible::Name);
        // Closed before the checks, because a failed check returns at once and would leave the
        // menu open.
        menu->close();
        QVERIFY2(names.contains("切换管理员"), qPrintable(names.join(",")));
        QVERIFY2(names.contains("修改密码"), qPrintable(names.join(",")));
        QCOMPARE(s.w.findChild<QAction*>("切换管理员")->objectName(), QString("切换管理员"));
    }

    void a_screen_opened_and_closed_leaves_the_typed_counter_as_it_was() {
        shop s;
        // Typed but not looked up, so the text exists only in the field and would be lost if
        // closing the other screen refreshed the counter.
        type(s.field("txtselect(0)"), "未查的片名");
        whenmodal("load", [](QWidget* about) { qobject_cast<QDialog*>(about)->done(QDialog::Accepted); });
        QVERIFY(choose(s.w, "帮助", "[ 关于 ]"));
        QCOMPARE(s.field("txtselect(0)")->text(), QString("未查的片名"));
    }
};

QTEST_MAIN(shifttest)
#include "shift_test.moc"
