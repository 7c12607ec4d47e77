#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include <functional>
#include <memory>

#include "testdb.h"
#include "typing.h"
#include "ui/cdmview.h"
#include "ui/mangerview.h"
#include "ui/reportsview.h"
#include "ui/userview.h"

using namespace rentora;
using rentora::testing::testdb;

// A screen reader hears each combo box by its label and reads its text as the value.
class comboaccesstest : public QObject {
    Q_OBJECT

private slots:
    void each_combo_box_is_announced_by_its_label_and_valued_by_its_text() {
        testdb t;
        t.exec("insert into 影片类型 (影片类型) values ('动作')");
        t.exec("insert into 影片格式 (影片格式) values ('DVD')");
        t.exec("insert into 影片语言 (影片语言) values ('国语')");
        struct c {
            const char* screen;
            const char* combo;
            const char* name;  // what a screen reader announces
        };
        const c cases[] = {
            {"添加光盘", "Combo2", "影片类型："},  {"添加光盘", "Combo3", "影片格式："},
            {"添加光盘", "Combo4", "影片语言："},  {"光盘查询", "comsel(0)", "查询字段"},
            {"查询会员", "comsel(0)", "查询项目"}, {"修改管理员", "Combo1", "管理员级别："},
            {"统计报表", "Combo1", "报表："},      {"统计报表", "Combo2", "期间："},
        };
        for (const auto& k : cases) {
            t.shared.curop = k.screen;
            std::unique_ptr<QWidget> view;
            const QString op = QString::fromUtf8(k.screen);
            if (op.endsWith("光盘") || op == "光盘查询")
                view = std::make_unique<ui::cdmview>(t.ctx());
            else if (op.endsWith("会员"))
                view = std::make_unique<ui::userview>(t.ctx());
            else if (op == "统计报表")
                view = std::make_unique<ui::reportsview>(t.ctx());
            else
                view = std::make_unique<ui::mangerview>(t.ctx());
            view->show();
            auto* combo = view->findChild<QComboBox*>(k.combo);
            QVERIFY2(combo != nullptr, k.combo);
            const QString where = op + " " + k.combo;
            // Chosen from the list, and then typed into the edit line.
            if (combo->count() > 0) {
                combo->setFocus();
                QTest::keyClick(combo, Qt::Key_Down);
            }
            if (combo->lineEdit() != nullptr && !combo->lineEdit()->isReadOnly()) {
                combo->lineEdit()->selectAll();
                rentora::testing::type(combo->lineEdit(), "自填");
            }
            QVERIFY2(!combo->currentText().isEmpty(), qPrintable(where));
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(combo);
            QVERIFY2(a != nullptr, qPrintable(where));
            QCOMPARE(a->role(), QAccessible::ComboBox);
            QCOMPARE(a->text(QAccessible::Name), QString::fromUtf8(k.name));
            QCOMPARE(a->text(QAccessible::Value), combo->currentText());
            // Its entries are under it, each by its text.
            QVERIFY2(a->childCount() >= 1, qPrintable(where));
            QAccessibleInterface* list = a->child(0);
            QVERIFY2(list != nullptr && list->role() == QAccessible::List, qPrintable(where));
            QCOMPARE(a->indexOfChild(list), 0);
            QStringList entries;
            for (int i = 0; i < list->childCount(); ++i) entries << list->child(i)->text(QAccessible::Name);
            for (int i = 0; i < combo->count(); ++i) {
                QVERIFY2(entries.contains(combo->itemText(i)), qPrintable(where + " " + combo->itemText(i)));
            }
            // The label beside it, where there is one, says the same.
            for (QLabel* l : view->findChildren<QLabel*>()) {
                if (l->buddy() == combo) QCOMPARE(l->text().trimmed(), QString::fromUtf8(k.name));
            }
        }
    }

    // A combo box the program did not name, as in Qt's own folder picker,
    // keeps Qt's interface: its name, its entries and its label's relation.
    void a_combo_box_of_qts_own_keeps_qts_interface() {
        testdb t;
        ui::cdmview named(t.ctx());  // the program's combo boxes are announced from here on
        QWidget dialog;
        auto* label = new QLabel("查找范围：", &dialog);
        auto* combo = new QComboBox(&dialog);
        combo->addItems({"/home", "/media/usb"});
        label->setBuddy(combo);
        dialog.show();
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(combo);
        QVERIFY(a != nullptr);
        QVERIFY(!a->text(QAccessible::Name).isEmpty());
        QCOMPARE(a->childCount(), 1);
        QCOMPARE(a->child(0)->childCount(), 2);
        bool labelled = false;
        for (const auto& [other, relation] : a->relations(QAccessible::Label)) labelled |= other->object() == label;
        QVERIFY(labelled);
    }
};

QTEST_MAIN(comboaccesstest)
#include "comboaccess_test.moc"
