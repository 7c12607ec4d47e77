/*
 * Operates the login dialog with keys and mouse and checks how it ends: accepted with the
 * administrator's name in the shared state, or rejected with that name still empty. Every test
 * builds a fresh database and a fresh view, so no login carries over to the next. Widgets are
 * found by object name, and messages are read from the recorder in the test database.
 */
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include "testdb.h"
#include "typing.h"
#include "ui/loginview.h"
#include "ui/widgets.h"

using namespace rentora;
using rentora::testing::testdb;

class logintest : public QObject {
    Q_OBJECT

private:
    // Clicks the centre unless a point is given. QPoint() is (0, 0) and counts as null, so the top
    // left pixel itself cannot be asked for.
    static void click(QWidget* w, QPoint at = {}) {
        QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
    }

private slots:
    void the_screen_is_a_fixed_dialog_without_a_close_control() {
        testdb t;
        ui::loginview view(t.ctx());
        QCOMPARE(view.windowTitle(), QString("Rentora"));
        QVERIFY(!(view.windowFlags() & Qt::WindowCloseButtonHint));
        // Equal minimum and maximum sizes leave the user nothing to resize.
        QCOMPARE(view.minimumSize(), view.maximumSize());
        auto* pw = view.findChild<QLineEdit*>("Text1(1)");
        QCOMPARE(pw->echoMode(), QLineEdit::Password);
        QCOMPARE(view.findChild<QLineEdit*>("Text1(0)")->accessibleName(), QString("管理员姓名："));
        QCOMPARE(view.findChild<QLabel*>("qd")->text(), QString("       确定"));
        QCOMPARE(view.findChild<QLabel*>("Label2")->text(), QString("       退出"));
        // The leading spaces only place the caption on the screen; a screen reader is given the
        // name without them.
        QCOMPARE(view.findChild<QLabel*>("qd")->accessibleName(), QString("确定"));
    }

    void typing_the_password_and_clicking_qd_logs_in() {
        testdb t;
        ui::loginview view(t.ctx());
        view.show();
        rentora::testing::type(view.findChild<QLineEdit*>("Text1(0)"), "店长");
        // A wrong password first: the dialog must stay open with the name kept, since only the
        // password is typed again below.
        rentora::testing::type(view.findChild<QLineEdit*>("Text1(1)"), "wrong");
        click(view.findChild<QWidget*>("qd"));
        QCOMPARE(QString::fromStdString(t.msg.last()), QString("没有此用户！！！"));
        QVERIFY(view.isVisible());
        view.findChild<QLineEdit*>("Text1(1)")->clear();
        rentora::testing::type(view.findChild<QLineEdit*>("Text1(1)"), "Secret1");
        click(view.findChild<QWidget*>("qd"));
        QCOMPARE(view.result(), int(QDialog::Accepted));
        QCOMPARE(QString::fromStdString(t.shared.curadmin), QString("店长"));
    }

    void enter_in_the_name_field_logs_in_too() {
        testdb t;
        ui::loginview view(t.ctx());
        view.show();
        // The password goes in first, so that the name field is the last one typed in when Enter
        // is pressed there.
        rentora::testing::type(view.findChild<QLineEdit*>("Text1(1)"), "Secret1");
        rentora::testing::type(view.findChild<QLineEdit*>("Text1(0)"), "店长");
        QTest::keyClick(view.findChild<QLineEdit*>("Text1(0)"), Qt::Key_Return);
        QCOMPARE(view.result(), int(QDialog::Accepted));
    }

    void the_exit_label_and_both_pictures_end_without_a_login() {
        for (const char* what : {"Label2", "Image1(0)", "Image1(1)"}) {
            testdb t;
            ui::loginview view(t.ctx());
            view.show();
            // A valid name and password are typed, so a control that logged in by mistake would
            // show up as a filled curadmin.
            rentora::testing::type(view.findChild<QLineEdit*>("Text1(0)"), "店长");
            rentora::testing::type(view.findChild<QLineEdit*>("Text1(1)"), "Secret1");
            // A picture is clicked outside the label that lies on it.
            click(view.findChild<QWidget*>(what), QString(what).startsWith("Image") ? QPoint(104, 30) : QPoint());
            QCOMPARE(view.result(), int(QDialog::Rejected));
            // A QDialog's result is Rejected from the start, so only the hidden window proves that
            // the click ended the dialog.
            QVERIFY(!view.isVisible());
            QCOMPARE(QString::fromStdString(t.shared.curadmin), QString());
            QVERIFY(t.msg.shown.empty());
        }
    }
};

QTEST_MAIN(logintest)
#include "login_test.moc"
