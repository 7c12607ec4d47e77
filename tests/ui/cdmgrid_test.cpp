// The catalogue's result grid with a large result: rows read as they are
// looked at, found between turns of the event loop, and the grid's actions on
// rows far down.
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "controls.h"
#include "store/gridrows.h"
#include "testdb.h"
#include "typing.h"
#include "ui/cdmview.h"

using namespace rentora;
using rentora::testing::child;
using rentora::testing::testdb;
using rentora::testing::type;

namespace {

// Large enough that a search cannot finish in its first slice, which the tests of the waiting and
// the stop button need.
constexpr int many = 20000;

// `many` films F1.. by 导演甲, each with one actor.
void shelves(testdb& t) {
    t.exec(
        "with recursive k(i) as (select 1 union all select i + 1 from k where i < ?) "
        "insert into 影片资料 (影片编号, 影片名称, 时间长度, 导演, 发行年度, 影片介绍, 购买价格, 影片类型, 影片语言, "
        "影片格式, 总数, 出租价格) select 'F' || i, '影片' || i, 90, '导演甲', 2001, '介绍', 30, '动作', '国语', "
        "'DVD', 5, 5 from k",
        {dbvalue(static_cast<long long>(many))});
    // Drops the leading F to number the actor like the film: F20000 gets 演员20000.
    t.exec("insert into 演员 (演员, 影片编号) select '演员' || substr(影片编号, 2), 影片编号 from 影片资料");
}

}  // namespace

// Runs the catalogue screen against a full table. Searching and clicking are shared helpers; each
// test builds its own database and view, so a delete in one does not reach another.
class cdmgridtest : public QObject {
    Q_OBJECT

private:
    // Types the field's name into the combo box's edit line and the value beside it, then starts
    // the search with Return. Both are cleared first, because a second search in the same view
    // would otherwise add to the old text.
    static void search(QWidget& view, const char* field, const char* value) {
        auto* column = child<QComboBox>(view, "comsel(0)")->lineEdit();
        column->clear();
        type(column, field);
        auto* what = child<QLineEdit>(view, "txtselect(0)");
        what->clear();
        type(what, value);
        QTest::keyClick(what, Qt::Key_Return);
    }
    // Scrolls to the last row and clicks one of its cells, as a person does.
    static void clicklast(QTableView* grid, int column) {
        grid->scrollToBottom();
        // Lets the scroll take effect before the cell's place is asked for.
        QApplication::processEvents();
        // This is the last row found so far, so callers wait for the full row count before they
        // come here.
        const QModelIndex cell = grid->model()->index(grid->model()->rowCount() - 1, column);
        const QRect r = grid->visualRect(cell);
        // A failed check leaves this helper only: the click is skipped, and the caller goes on to
        // find its menu closed. The rectangle is in the viewport's coordinates, which is why the
        // clicks go to the viewport and not to the grid.
        QVERIFY(grid->viewport()->rect().contains(r.center()));
        QTest::mouseMove(grid->viewport(), r.center());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    }

private slots:
    void every_row_of_a_large_result_comes_into_the_grid_with_no_further_action() {
        testdb t;
        shelves(t);
        t.shared.curop = "光盘查询";
        ui::cdmview view(t.ctx());
        view.show();
        // The value is in small letters while the table holds 'DVD', so the match must ignore case
        // to find all the films.
        search(view, "影片格式", "dvd");
        auto* grid = child<QTableView>(view, "MSHFlexGrid1");
        QVERIFY(grid->isVisible());
        // The first rows must be there as soon as the search returns, before the event loop has
        // turned.
        QVERIFY(grid->model()->rowCount() > 0);
        QCOMPARE(grid->model()->index(0, 0).data().toString(), QString("F1"));
        // Waiting turns the event loop, and that alone must bring in the remaining rows; no
        // scrolling or key press helps.
        QTRY_COMPARE(grid->model()->rowCount(), many);
        QVERIFY(!child(view, "gridprogress")->isVisible());
        QVERIFY(!child(view, "gridstop")->isVisible());
        // Rows count from 0, so index 19999 holds film 20000.
        QCOMPARE(grid->model()->index(many - 1, 1).data().toString(), QString("影片%1").arg(many));
        QCOMPARE(child(view, "gridprogress")->accessibleName(), QString("查询进度"));
        QCOMPARE(child(view, "gridstop")->accessibleName(), QString("停止查询"));
    }

    void the_grid_menu_works_on_the_last_row_of_a_large_result() {
        testdb t;
        shelves(t);
        t.shared.curop = "光盘查询";
        ui::cdmview view(t.ctx());
        view.show();
        search(view, "导演", "导演甲");
        auto* grid = child<QTableView>(view, "MSHFlexGrid1");
        QTRY_COMPARE(grid->model()->rowCount(), many);
        clicklast(grid, 3);
        auto* menu = child<QMenu>(view, "modimsf");
        QVERIFY(menu->isVisible());
        // The action is triggered directly, which does not close the popup, so the menu is hidden
        // by hand afterwards.
        menu->actions().at(0)->trigger();  // 修改光盘
        menu->hide();
        const QString last = QString("F%1").arg(many);
        // The fields must hold the clicked film's number and name, which shows that the menu
        // worked on the row far down and not on the first one.
        QCOMPARE(child<QLineEdit>(view, "txtinfo(0)")->text(), last);
        QCOMPARE(child<QLineEdit>(view, "txtinfo(1)")->text(), QString("影片%1").arg(many));
    }

    void a_delete_far_down_removes_that_film_and_refreshes_the_grid_by_its_query() {
        testdb t;
        shelves(t);
        t.shared.curop = "删除光盘";
        ui::cdmview view(t.ctx());
        view.show();
        search(view, "导演", "导演甲");
        auto* grid = child<QTableView>(view, "MSHFlexGrid1");
        QTRY_COMPARE(grid->model()->rowCount(), many);
        clicklast(grid, 0);
        auto* menu = child<QMenu>(view, "modimsf");
        QVERIFY(menu->isVisible());
        menu->actions().at(1)->trigger();  // 册除光盘
        menu->hide();
        QCOMPARE(QString::fromStdString(t.msg.last()), QString("此光盘记录已成功删除！！！"));
        const std::string last = "F" + std::to_string(many);
        QCOMPARE(t.value("select count(*) from 影片资料 where 影片编号 = ?", {dbvalue(last)}), std::string("0"));
        // The film's actor row must go with it, or it would be left pointing to a film that no
        // longer exists.
        QCOMPARE(t.value("select count(*) from 演员 where 影片编号 = ?", {dbvalue(last)}), std::string("0"));
        QCOMPARE(t.count("影片资料"), static_cast<long long>(many - 1));
        // The grid is filled again by the delete's own query: that film's number, now gone.
        QCOMPARE(child<QLineEdit>(view, "txtselect(0)")->text(), QString::fromStdString(last));
        QCOMPARE(child<QComboBox>(view, "comsel(0)")->currentText(), QString("影片编号"));
        QVERIFY(grid->isVisible());
        // The grid stays visible but empty, since the number it was searched by has just been
        // deleted.
        QCOMPARE(grid->model()->rowCount(), 0);
        // A fresh search by director shows that one film went and no more: 19999 rows, the last at
        // index 19998 being F19999.
        search(view, "导演", "导演甲");
        QTRY_COMPARE(grid->model()->rowCount(), many - 1);
        QCOMPARE(grid->model()->index(many - 2, 0).data().toString(), QString("F%1").arg(many - 1));
    }

    void while_rows_are_still_being_found_a_bar_shows_it_and_the_stop_button_ends_it() {
        testdb t;
        shelves(t);
        t.shared.curop = "光盘查询";
        ui::cdmview view(t.ctx());
        view.show();
        // A result whose rows are not found yet, as a large one is after its first slice.
        auto& f = view.logic().form;
        // The rows are put into the form directly instead of by a search, which would already have
        // found a first slice.
        f.grid = gridrows(t.db().connect(), "影片资料", "", {});
        ++f.gridfills;
        f.MSHFlexGrid1.visible = true;
        f.Frame1.visible = false;
        // With no search text the handler only refuses, so it redraws the form without replacing
        // the rows just set.
        QTest::keyClick(child(view, "txtselect(0)"), Qt::Key_Return);  // any handler shows the form
        QCOMPARE(QString::fromStdString(t.msg.last()), QString("请输入查询条件！！！"));
        auto* bar = child<QProgressBar>(view, "gridprogress");
        auto* stop = child<QPushButton>(view, "gridstop");
        QVERIFY(bar->isVisible());
        QVERIFY(stop->isVisible());
        // No turn of the event loop has come yet, so no row has been found.
        QCOMPARE(child<QTableView>(view, "MSHFlexGrid1")->model()->rowCount(), 0);
        QTest::mouseClick(stop, Qt::LeftButton);
        QVERIFY(!bar->isVisible());
        QVERIFY(!stop->isVisible());
        // Stopping makes the result count as complete although rows are missing, so the search has
        // nothing left to go on with.
        QVERIFY(f.grid.complete());
        auto* grid = child<QTableView>(view, "MSHFlexGrid1");
        // The number of rows kept is not fixed. What matters is that it stays the same while the
        // event loop runs for 50 ms and is below the full count.
        const int kept = grid->model()->rowCount();
        QTest::qWait(50);
        QCOMPARE(grid->model()->rowCount(), kept);  // nothing more is found
        QVERIFY(kept < many);
    }
};

QTEST_MAIN(cdmgridtest)
#include "cdmgrid_test.moc"
