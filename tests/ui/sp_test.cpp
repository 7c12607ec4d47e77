/*
 * Checks the lock screen: a mouse click on its button with the unlock password opens it, keys and
 * closing do not, and after a failed attempt a second button offers to end the program. Some tests
 * build the view and show it without blocking, so they can act on it line by line. The others go
 * through show_sp, which returns only when the lock is gone; their steps are queued on a timer
 * first and run inside the lock's own event loop.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QtTest>

#include "naming.h"
#include "store/passwords.h"
#include "testdb.h"
#include "typing.h"
#include "ui/screens.h"
#include "ui/spview.h"
#include "ui/widgets.h"

using namespace rentora;
using rentora::testing::testdb;

class sptest : public QObject {
    Q_OBJECT

private:
    // A logged-in administrator whose unlock password differs from the login one.
    static void arrange(testdb& t) {
        t.logon(testdb::admin);
        // There is no where clause, so every administrator gets this unlock password. Being
        // different from the login password, it lets a test tell which of the two the lock
        // compares.
        t.exec("update 管理员 set 解屏密码 = ?", {dbvalue(hashpw("Unlock9", t.db().cost()))});
    }
    // Takes any widget, so it serves both the view built by a test and the dialog found as the
    // active modal widget.
    static QLineEdit* field(QWidget* lock) { return lock->findChild<QLineEdit*>("Text1"); }
    static QPushButton* button(QWidget* lock) { return lock->findChild<QPushButton*>("Command1"); }
    static void retype(QWidget* lock, const QString& text) {
        // The lock keeps a refused password in its field, so without clearing, the new text would
        // be added to the old.
        field(lock)->clear();
        rentora::testing::type(field(lock), text);
    }

private slots:
    void the_lock_has_its_caption_and_controls_and_no_close_control() {
        testdb t;
        ui::spview lock(t.ctx());
        QCOMPARE(lock.windowTitle(), QString("锁屏系统启动"));
        QVERIFY(!(lock.windowFlags() & Qt::WindowCloseButtonHint));
        // Equal limits mean that the window cannot be resized.
        QCOMPARE(lock.minimumSize(), lock.maximumSize());
        auto* label = lock.findChild<QLabel*>("Label1");
        QCOMPARE(label->text(), QString("请输入解锁密码："));
        QCOMPARE(label->font().pointSizeF(), 14.25);
        QCOMPARE(field(&lock)->echoMode(), QLineEdit::Password);
        // Each typed character shows as "*", whatever the style would draw.
        QCOMPARE(field(&lock)->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, field(&lock)),
                 int('*'));
        QCOMPARE(field(&lock)->accessibleName(), QString("请输入解锁密码："));
        QCOMPARE(button(&lock)->text(), QString("确    定"));
        QCOMPARE(button(&lock)->accessibleName(), QString("确    定"));
        QCOMPARE(button(&lock)->font().pointSizeF(), 14.25);
    }

    void only_the_button_with_the_unlock_password_opens_it() {
        testdb t;
        arrange(t);
        ui::spview lock(t.ctx());
        lock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&lock));

        retype(&lock, "unlock9");  // letter case differs
        QTest::mouseClick(button(&lock), Qt::LeftButton);
        QVERIFY(lock.isVisible());
        QCOMPARE(QString::fromStdString(t.msg.last()), QString("密码输入错误！！！"));
        QCOMPARE(t.msg.shown.back().second, icon::question);
        QCOMPARE(field(&lock)->text(), QString("unlock9"));

        retype(&lock, testdb::adminpw);  // the login password
        QTest::mouseClick(button(&lock), Qt::LeftButton);
        QVERIFY(lock.isVisible());
        // The second refusal brings the count to two. It must still be two after the keys below,
        // which shows that they did not even start an attempt.
        QCOMPARE(t.msg.shown.size(), std::size_t(2));

        // With the right password typed, neither Enter nor Escape nor closing lets it go.
        retype(&lock, "Unlock9");
        QTest::keyClick(field(&lock), Qt::Key_Return);
        QTest::keyClick(field(&lock), Qt::Key_Enter);
        QVERIFY(lock.isVisible());
        QTest::keyClick(field(&lock), Qt::Key_Escape);
        // Return is also tried with the focus on the button itself, where a push button in a
        // dialog would normally take it as a click.
        button(&lock)->setFocus();
        QTest::keyClick(button(&lock), Qt::Key_Return);
        // close() returns false when the window turns the request down.
        QVERIFY(!lock.close());
        QVERIFY(lock.isVisible());
        QCOMPARE(t.msg.shown.size(), std::size_t(2));

        QTest::mouseClick(button(&lock), Qt::LeftButton);
        QVERIFY(!lock.isVisible());
        QCOMPARE(lock.result(), int(QDialog::Accepted));
        QCOMPARE(t.msg.shown.size(), std::size_t(2));
    }

    void the_main_window_gets_the_lock_as_a_modal_screen() {
        testdb t;
        arrange(t);
        bool stayed = false, opened = false;
        QTimer::singleShot(0, qApp, [&] {
            auto* lock = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Without a modal dialog there is nothing to act on; both notes then stay false and
            // the test fails.
            if (lock == nullptr) return;
            QTest::keyClick(lock, Qt::Key_Escape);
            stayed = lock->isVisible();
            retype(lock, "Unlock9");
            QTest::mouseClick(button(lock), Qt::LeftButton);
            opened = !lock->isVisible();
            if (!opened) lock->done(QDialog::Rejected);  // ends the test rather than hang it
        });
        ui::show_sp(nullptr, t.ctx());
        QVERIFY(stayed);
        QVERIFY(opened);
        QVERIFY(t.msg.shown.empty());
    }

    void every_control_has_a_name_of_its_own_and_an_accessible_name() {
        testdb t;
        ui::spview lock(t.ctx());
        // The check passes on an empty string, so on a failure QCOMPARE prints the text that
        // namecheck returned.
        QCOMPARE(rentora::testing::namecheck(lock), QString());
    }

    // Last, as ending the program ends every event loop of this test program too.
    void after_a_failed_attempt_the_program_can_be_ended_from_the_lock() {
        testdb t;
        arrange(t);
        // ended starts as true and only the fallback timer sets it to false. The other two have to
        // be earned by what the lock shows.
        bool offered = false, hidden_first = false, ended = true;
        QTimer::singleShot(0, qApp, [&] {
            auto* lock = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (lock == nullptr) return;
            auto* end = lock->findChild<QPushButton*>("Command2");
            // Noted before the wrong password is tried, as the button may appear only after a
            // failed attempt.
            hidden_first = end != nullptr && !end->isVisible();
            retype(lock, "forgotten");
            QTest::mouseClick(button(lock), Qt::LeftButton);
            offered = end != nullptr && end->isVisible() && end->accessibleName() == QString("结束程序");
            if (end != nullptr) QTest::mouseClick(end, Qt::LeftButton);
            // Runs only if the click ended nothing; it ends the test rather than hang it.
            QTimer::singleShot(0, lock, [&, lock] {
                // lock is captured by copy, since the outer callback and its own variable are gone
                // when this runs; ended belongs to the test, which is still waiting in show_sp.
                ended = false;
                lock->done(QDialog::Rejected);
            });
        });
        ui::show_sp(nullptr, t.ctx());
        QVERIFY(hidden_first);
        QVERIFY(offered);
        QVERIFY(ended);
    }
};

// Slots run in the order of their declaration, so a new test belongs above the one that ends the
// program.
QTEST_MAIN(sptest)
#include "sp_test.moc"
