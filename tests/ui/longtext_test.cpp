/*
 * Checks that a 40,000-character text is not cut on its way through the screens. One test builds
 * the listed screens in turn, pastes the text into their visible, writable line fields and reads
 * it back. The other stores the text in a film row, loads that row through the modify screen,
 * saves it and measures what the database then holds. The mode of a screen comes from curop in the
 * shared state, which is set before the view is built.
 */
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>
#include <functional>
#include <memory>

#include "testdb.h"
#include "typing.h"
#include "ui/cdmview.h"
#include "ui/counterview.h"
#include "ui/loginview.h"
#include "ui/mangerview.h"
#include "ui/setffview.h"
#include "ui/spview.h"
#include "ui/userview.h"

using namespace rentora;
using rentora::testing::recordingopener;
using rentora::testing::testdb;

namespace {

// Longer than the 32,767 characters a line field holds unless told otherwise.
const QString longtext = QString(40000, QChar(u'长'));

}  // namespace

// No text box cuts a long text: a value pasted in stays whole, and a stored one
// comes back whole and is written back whole.
class longtexttest : public QObject {
    Q_OBJECT

private slots:
    void every_line_field_of_every_screen_takes_a_long_text_whole() {
        testdb t;
        recordingopener opener;
        mainwindesk win(t.ctx(), opener);
        win.loaded();
        struct screen {
            const char* name;
            // Building is put off until the loop runs, because the entries share one curop and
            // must set it right before their own view is made. The last three entries set nothing
            // and are built with what the earlier ones left there.
            std::function<std::unique_ptr<QWidget>()> make;
        };
        const screen screens[] = {
            {"counter", [&] { return std::make_unique<ui::counterview>(win); }},
            {"cdm add",
             [&] {
                 t.shared.curop = "添加光盘";
                 return std::make_unique<ui::cdmview>(t.ctx());
             }},
            {"cdm modify",
             [&] {
                 t.shared.curop = "修改光盘";
                 return std::make_unique<ui::cdmview>(t.ctx());
             }},
            {"user",
             [&] {
                 t.shared.curop = "修改会员";
                 return std::make_unique<ui::userview>(t.ctx());
             }},
            {"manger",
             [&] {
                 t.shared.curop = "修改管理员";
                 return std::make_unique<ui::mangerview>(t.ctx());
             }},
            {"setff", [&] { return std::make_unique<ui::setffview>(t.ctx()); }},
            {"login", [&] { return std::make_unique<ui::loginview>(t.ctx()); }},
            {"sp", [&] { return std::make_unique<ui::spview>(t.ctx()); }},
        };
        QApplication::clipboard()->setText(longtext);
        // Read back first, so that a clipboard that loses text fails here and is not taken for a
        // field that cuts it.
        QCOMPARE(QApplication::clipboard()->text(), longtext);
        for (const auto& s : screens) {
            auto view = s.make();
            view->show();
            int fields = 0;
            for (QLineEdit* e : view->findChildren<QLineEdit*>()) {
                if (!e->isVisible() || e->isReadOnly()) continue;
                ++fields;
                // Emptied first, so that the text afterwards is exactly what was pasted and an
                // empty field means Ctrl+V did nothing.
                e->clear();
                QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
                // The digits-only fields refuse Ctrl+V as a typed key; their
                // context menu pastes.
                if (e->text().isEmpty()) e->paste();
                // The parent is named too, because the line edit inside an editable combo box may
                // have no name of its own.
                const QString where = QString("%1 %2 %3").arg(s.name, e->objectName(), e->parent()->objectName());
                QVERIFY2(e->text() == longtext, qPrintable(where + QString(": %1 characters").arg(e->text().size())));
            }
            // A screen with no field to paste into would otherwise pass with nothing checked.
            QVERIFY2(fields > 0, s.name);
        }
    }

    void a_long_stored_film_comes_back_whole_and_a_modify_writes_it_back_whole() {
        testdb t;
        t.addfilm("F1", "英雄", 5);
        t.exec("update 影片资料 set 影片名称 = ?, 导演 = ? where 影片编号 = 'F1'",
               {dbvalue(longtext.toStdString()), dbvalue(longtext.toStdString())});
        t.shared.curop = "修改光盘";
        ui::cdmview view(t.ctx());
        view.show();
        rentora::testing::type(view.findChild<QComboBox*>("comsel(0)")->lineEdit(), "影片编号");
        rentora::testing::type(view.findChild<QLineEdit*>("txtselect(0)"), "F1");
        QTest::mouseClick(view.findChild<QWidget*>("search(0)"), Qt::LeftButton);
        QCOMPARE(view.findChild<QLineEdit*>("txtinfo(1)")->text().size(), longtext.size());
        // Typed after the 5 that was loaded from the row, so the field reads 50.
        rentora::testing::type(view.findChild<QLineEdit*>("txtinfo(7)"), "0");
        QTest::mouseClick(view.findChild<QWidget*>("qd"), Qt::LeftButton);
        QCOMPARE(QString::fromStdString(t.msg.last()), QString("修改成功！！！"));
        // Characters are counted here, not bytes: 长 takes three bytes in UTF-8, so a byte count
        // would be 120000.
        QCOMPARE(t.value("select length(影片名称) || '/' || length(导演) from 影片资料 where 影片编号 = 'F1'"),
                 std::string("40000/40000"));
        // The new total proves that the row was written; an untouched row would also have given
        // 40000/40000 above.
        QCOMPARE(t.value("select 总数 from 影片资料 where 影片编号 = 'F1'"), std::string("50"));
    }
};

QTEST_MAIN(longtexttest)
#include "longtext_test.moc"
