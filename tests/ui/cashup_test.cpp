/*
 * Takes the shift change with a cash count through the main window: sales, a cancelled count, a
 * refused count, a recorded one with the next clerk's login, and the same question when the window
 * closes. Both tests use the in-memory ports of the test database, so messages and times can be
 * compared word for word. The first test is one long story whose steps build on each other: the
 * clock, the clerk on duty and the start of the shift carry over from one step to the next.
 */
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

#include "menus.h"
#include "naming.h"
#include "shell/login.h"
#include "store/passwords.h"
#include "testdb.h"
#include "typing.h"
#include "ui/cashupview.h"
#include "ui/mainwindow.h"

using namespace rentora;
using namespace rentora::testing;

namespace {

// Fills in name and password and presses the login button. A refused login leaves the dialog open,
// and its modal loop would then never end, so it is rejected here and the checks after it fail
// instead.
void logsin(QWidget* login, const QString& name, const QString& pw) {
    type(login->findChild<QLineEdit*>("Text1(0)"), name);
    type(login->findChild<QLineEdit*>("Text1(1)"), pw);
    QTest::mouseClick(login->findChild<QWidget*>("qd"), Qt::LeftButton);
    if (login->isVisible()) qobject_cast<QDialog*>(login)->done(QDialog::Rejected);  // rather than hang
}

void click(QWidget* dialog, const char* button) {
    auto* b = dialog->findChild<QPushButton*>(button);
    QTest::mouseMove(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

}  // namespace

class cashuptest : public QObject {
    Q_OBJECT

private slots:
    // The first shift runs from 09:00 to 10:00 with two sales and the second from 10:00 to 18:00
    // with none. Each dialog handler is registered before the action that opens the dialog,
    // because that action does not return until the dialog has closed.
    void a_shift_change_with_the_cash_counted_records_it_and_a_cancel_keeps_the_clerk() {
        testdb t;
        t.addfilm("F1", "英雄", 5);
        // The second clerk, who takes over later. Login and unlock passwords are stored as
        // separate hashes, made with the database's own cost.
        t.exec("insert into 管理员 (名字, 密码, 级别, 解屏密码) values ('小王', ?, '普通管理员', ?)",
               {dbvalue(hashpw("Clerk2", t.db().cost())), dbvalue(hashpw("Lock2", t.db().cost()))});
        // Set before the login, because the shift's start in the cash-up text is the time of the
        // login.
        t.clock.time = "09:00:00";
        {
            // Logs in through the login logic without a window, leaving the clerk in the shared
            // state that the main window reads next.
            loadmadesk login(t.ctx());
            login.Text1 = {control{testdb::admin}, control{testdb::adminpw}};
            QVERIFY(login.qd_click());
        }
        ui::mainwindow w(t.ctx());
        w.loaded();
        w.show();
        // Two sales at the counter, as the clerk makes them.
        t.clock.time = "09:30:00";
        type(w.findChild<QLineEdit*>("txtselect(0)"), "英雄");
        type(w.findChild<QLineEdit*>("txtselect(1)"), "张三");
        // Each click on the label is one sale. The cash-up text below counts 2 sales and 60 yuan,
        // so one disc brings 30.
        for (int i = 0; i < 2; ++i) QTest::mouseClick(w.findChild<QLabel*>("Label1"), Qt::LeftButton);
        QCOMPARE(QString::fromStdString(t.msg.last()), QString("销售光盘成功！！！"));

        QVERIFY(choose(w, "系统配置", "交班对账"));
        QCOMPARE(QString::fromStdString(t.msg.last()),
                 QString("交班对账已打开：切换管理员和退出之前，先清点本班的现金。"));
        auto* item = w.findChild<QAction*>("交班对账");
        QVERIFY(item->isCheckable() && item->isChecked());

        t.clock.time = "10:00:00";
        QString shown;
        whenmodal("cashup", [&](QWidget* dialog) {
            shown = dialog->findChild<QLabel*>("Label1")->text();
            // A count is typed and then abandoned: the cancel must leave no shift record even
            // though the field was filled in.
            type(dialog->findChild<QLineEdit*>("txtcounted"), "50");
            click(dialog, "Command2");  // 取消
        });
        QVERIFY(choose(w, "系统配置", "切换管理员"));
        QCOMPARE(shown, QString("管理员：店长\n本班：2026-12-22 09:00:00 至 2026-12-22 10:00:00\n销售：2 笔，60 元\n"
                                "出租：0 笔，0 元\n撤销：0 笔，0 元\n应有现金：60 元"));
        QCOMPARE(QString::fromStdString(t.shared.curadmin), QString("店长"));
        QCOMPARE(w.findChild<QLabel*>("StatusBar1")->text(), QString("当前的管理员：店长"));
        QCOMPARE(QString::fromStdString(t.value("select count(*) from 交班记录")), QString("0"));
        // The two sales stay recorded; the cancelled cash-up touches neither them nor the clerk on
        // duty.
        QCOMPARE(QString::fromStdString(t.value("select count(*) from 交易记录")), QString("2"));

        bool refused = false;
        whenmodal("cashup", [&](QWidget* dialog) {
            auto* counted = dialog->findChild<QLineEdit*>("txtcounted");
            type(counted, "5O");  // a letter O for a nought
            click(dialog, "Command1");
            // Kept in a flag and checked after the dialog has closed, since a failed check in here
            // would leave the dialog open.
            refused = dialog->isVisible();
            counted->clear();
            type(counted, "55");
            type(dialog->findChild<QLineEdit*>("txtnote"), "找错了零钱");
            // Registered before Return is pressed: an accepted count leads straight to the login,
            // which opens while this handler is still inside keyClick.
            whenmodal("loadma", [](QWidget* login) { logsin(login, "小王", "Clerk2"); });
            QTest::keyClick(counted, Qt::Key_Return);
            if (dialog->isVisible()) qobject_cast<QDialog*>(dialog)->done(QDialog::Rejected);  // rather than hang
        });
        QVERIFY(choose(w, "系统配置", "切换管理员"));
        QVERIFY(refused);
        // The refusal must be the last message but one and the saved record the last, so nothing
        // else may be told in between. Counted 55 less expected 60 gives the -5.
        QCOMPARE(QString::fromStdString(t.msg.texts().at(t.msg.texts().size() - 2)),
                 QString("请输入清点的现金（不小于 0 的整数）！！！"));
        QCOMPARE(QString::fromStdString(t.msg.last()), QString("交班记录已保存。清点现金与应有现金相差 -5 元。"));
        QCOMPARE(
            QString::fromStdString(t.value("select 管理员 || '|' || 开始时间 || '|' || 结束时间 || '|' || 应有现金 "
                                           "|| '|' || 清点现金 || '|' || 差额 || '|' || 备注 from 交班记录")),
            QString("店长|2026-12-22T09:00:00|2026-12-22T10:00:00|60|55|-5|找错了零钱"));
        QCOMPARE(w.findChild<QLabel*>("StatusBar1")->text(), QString("当前的管理员：小王"));
        // The new clerk's shift starts at the moment the old one ended, so no time falls between
        // the two records.
        QCOMPARE(QString::fromStdString(t.shared.since), QString("2026-12-22T10:00:00"));

        // The window's close control asks the same; a cancel keeps the window and the clerk.
        t.clock.time = "18:00:00";
        // Escape counts as a cancel, so close() returns with the window still open.
        whenmodal("cashup", [](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
        w.close();
        QVERIFY(w.isVisible());
        whenmodal("cashup", [](QWidget* dialog) {
            type(dialog->findChild<QLineEdit*>("txtcounted"), "0");
            click(dialog, "Command1");
        });
        w.close();
        QVERIFY(!w.isVisible());
        // The first clerk's record is still in the table, so the newest row is taken. No sale was
        // made in this shift, and a count of 0 is accepted, leaving no difference.
        QCOMPARE(QString::fromStdString(t.value("select 管理员 || '|' || 应有现金 || '|' || 差额 from 交班记录 "
                                                "order by rowid desc limit 1")),
                 QString("小王|0|0"));
    }

    void every_control_is_named() {
        testdb t;
        ui::cashupview dialog(t.ctx());
        QCOMPARE(dialog.windowTitle(), QString("交班对账"));
        // An empty result means that nothing was found wrong; otherwise the comparison prints the
        // text that names the trouble.
        QCOMPARE(namecheck(dialog), QString());
    }
};

QTEST_MAIN(cashuptest)
#include "cashup_test.moc"
