/*
 * Drives the stocktake screen through its real widgets against a test database, from the login to
 * the adjusted stock. The dialog is modal, so the work on it is a lambda handed to whenmodal
 * before choose opens the screen from the menu. The lambda copies what the screen shows into
 * locals, and the comparisons follow once the dialog is closed. A second test builds the dialog
 * without opening it and checks its title and the names of its controls.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "menus.h"
#include "naming.h"
#include "shell/login.h"
#include "testdb.h"
#include "typing.h"
#include "ui/mainwindow.h"
#include "ui/stocktakeview.h"

using namespace rentora;
using namespace rentora::testing;

class stocktaketest : public QObject {
    Q_OBJECT

private:
    static void click(QWidget* dialog, const char* button) {
        auto* b = dialog->findChild<QPushButton*>(button);
        // QVERIFY2 returns from this helper and not from the test: a missing button is recorded as
        // a failure, but the caller goes on to its next step.
        QVERIFY2(b != nullptr, button);
        QTest::mouseMove(b);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // A scanner types the code and Enter.
    static void scan(QWidget* dialog, const QString& code) {
        auto* field = dialog->findChild<QLineEdit*>("txtcode");
        type(field, code);
        QTest::keyClick(field, Qt::Key_Return);
    }
    // A row becomes its cells joined with bars, so an empty last cell leaves a bar at the end, as
    // in "F1|英雄|5|3|-2|0|".
    static QStringList table(QWidget* dialog) {
        auto* m = dialog->findChild<QTableView*>("films")->model();
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c) cells << m->index(r, c).data().toString();
            out << cells.join("|");
        }
        return out;
    }

private slots:
    void discs_scanned_into_the_screen_are_counted_and_the_stock_adjusted() {
        testdb t;
        t.addfilm("F1", "英雄", 5);
        t.addfilm("F2", "无间道", 1);
        {
            loadmadesk login(t.ctx());
            login.Text1 = {control{testdb::admin}, control{testdb::adminpw}};
            QVERIFY(login.qd_click());
        }
        ui::mainwindow w(t.ctx());
        w.loaded();
        w.show();
        QStringList counted, unknown, afterwards;
        QString field, status;
        whenmodal("stocktake", [&](QWidget* dialog) {
            click(dialog, "开始盘点");
            for (const char* code : {"F1", "F1", "F1", "F2", "F2", "Z7"}) scan(dialog, code);
            // Read straight after a scan: the field must be empty again, or the next code would be
            // added to the old one.
            field = dialog->findChild<QLineEdit*>("txtcode")->text();
            click(dialog, "减一");  // the wrong code scanned last
            scan(dialog, "Z7");
            type(dialog->findChild<QLineEdit*>("txtcode"), "F2");
            click(dialog, "减一");
            status = dialog->findChild<QLabel*>("status")->text();
            counted = table(dialog);
            auto* list = dialog->findChild<QListWidget*>("unknown");
            for (int i = 0; i < list->count(); ++i) unknown << list->item(i)->text();
            auto* zero = dialog->findChild<QCheckBox*>("chkzero");
            // Clicked near the left edge, where the box is drawn: the widget can be wider than its
            // box and text, and a click beyond them does not toggle it.
            QTest::mouseClick(zero, Qt::LeftButton, {}, QPoint(5, zero->height() / 2));
            click(dialog, "按盘点结果调整库存");
            afterwards = table(dialog);
            qobject_cast<QDialog*>(dialog)->done(QDialog::Rejected);
        });
        QVERIFY(choose(w, "光盘管理", "[ 盘点 ]"));
        QCOMPARE(field, QString());
        QCOMPARE(status, QString("F2：已减去一张"));
        // F1 has 5 in stock and was scanned 3 times, so it differs by 3 - 5 = -2. F2 was scanned
        // twice and reduced once, which leaves 1 - 1 = 0.
        QCOMPARE(counted, (QStringList{"F1|英雄|5|3|-2|0|", "F2|无间道|1|1|0|0|"}));
        QCOMPARE(unknown, QStringList{"Z7（1 张）"});
        QCOMPARE(QString::fromStdString(t.msg.asked.front()),
                 QString("按盘点结果调整库存：已清点的影片的总数改为清点的数目，未清点的影片的总数改为 0。确定吗？"));
        // F1 goes from 5 to 3 while F2 already stands at 1, so one film is reported and one
        // adjustment is recorded.
        QCOMPARE(QString::fromStdString(t.msg.last()), QString("库存已按盘点结果调整，共改动 1 部影片。"));
        QCOMPARE(QString::fromStdString(t.value("select 总数 from 影片资料 where 影片编号 = 'F1'")), QString("3"));
        QCOMPARE(QString::fromStdString(t.value("select 总数 from 影片资料 where 影片编号 = 'F2'")), QString("1"));
        QCOMPARE(QString::fromStdString(t.value("select count(*) from 交易记录 where 交易类型 = '盘点调整'")),
                 QString("1"));
        // The stock now holds the counted numbers and the counts are back at 0, so the differences
        // read 0 - 3 and 0 - 1.
        QCOMPARE(afterwards, (QStringList{"F1|英雄|3|0|-3|0|", "F2|无间道|1|0|-1|0|"}));
    }

    void every_control_is_named() {
        testdb t;
        ui::stocktakeview dialog(t.ctx());
        QCOMPARE(dialog.windowTitle(), QString("盘点"));
        // An empty text is the pass; anything else namecheck returns is printed by the failed
        // comparison.
        QCOMPARE(namecheck(dialog), QString());
    }
};

QTEST_MAIN(stocktaketest)
#include "stocktake_test.moc"
