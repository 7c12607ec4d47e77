/*
 * Drives the film screen cdmview with synthetic keys, clicks and input method events, and checks
 * both what it shows and what reaches the database. Each test makes its own testdb and sets
 * shared.curop before it builds the view, because the view opens in the mode named there: query,
 * add, modify or delete. Controls are found by object name, and messages are read from the
 * recording port t.msg, which a test clears when an older message could pass for the expected one.
 * A search fills the panel with a single film or the grid with several, and the grid's menu leads
 * on to modifying or deleting.
 */
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTableView>
#include <QtTest>

#include "controls.h"
#include "pointer.h"
#include "testdb.h"
#include "typing.h"
#include "ui/cdmactors.h"
#include "ui/cdmview.h"
#include "ui/widgets.h"

using namespace rentora;
using rentora::testing::child;
using rentora::testing::testdb;
using rentora::testing::type;

class cdmtest : public QObject {
    Q_OBJECT

private:
    // A null point stands for the centre. QPoint(0, 0) is null as well, so the top left corner
    // cannot be asked for.
    static void click(QWidget* w, QPoint at = {}) {
        QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
    }
    static QString last(testdb& t) { return QString::fromStdString(t.msg.last()); }
    static void clicktab(QWidget& view, int index) {
        auto* tabs = child<QTabBar>(view, "TabStrip1");
        // The tab's own rectangle is used, since the centre of the whole bar may lie on another
        // tab.
        click(tabs, tabs->tabRect(index).center());
    }

private slots:
    void the_window_opens_in_query_mode_as_designed() {
        testdb t;
        t.shared.curop = "光盘查询";
        ui::cdmview view(t.ctx());
        view.show();
        QCOMPARE(view.windowTitle(), QString("光盘管理光盘查询"));
        QVERIFY(!(view.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(view.windowFlags() & Qt::WindowMinimizeButtonHint));
        // Equal minimum and maximum sizes mean that the window cannot be resized.
        QCOMPARE(view.minimumSize(), view.maximumSize());
        // Querying shows the actors in the plain list lstinfo. The editable Combo1 belongs to
        // adding and modifying.
        QVERIFY(!child(view, "Combo1")->isVisible());
        QVERIFY(child(view, "lstinfo")->isVisible());
        QVERIFY(child<QLineEdit>(view, "txtinfo(4)")->isReadOnly());
        QVERIFY(!child(view, "MSHFlexGrid1")->isVisible());
        // The view's focusWidget() names the child that has or will get the focus, so this holds
        // even if the window is not active.
        QCOMPARE(view.focusWidget(), child(view, "txtselect(0)"));
        QCOMPARE(child<QLabel>(view, "qd")->accessibleName(), QString("确定"));
        QCOMPARE(child(view, "txtinfo(7)")->accessibleName(), QString("影片总数："));
        QCOMPARE(child(view, "search(0)")->accessibleName(), QString("查询"));
        QCOMPARE(child<QComboBox>(view, "comsel(0)")->count(), 11);
        QCOMPARE(child<QComboBox>(view, "comsel(0)")->itemText(9), QString("总数"));
        QCOMPARE(child<QComboBox>(view, "comsel(0)")->itemText(10), QString("演员"));
        // A letter in a read-only number field is refused with the message.
        type(child(view, "txtinfo(4)"), "a");
        QCOMPARE(last(t), QString("请输入数字！！！"));
        click(child(view, "qx"));
        QVERIFY(!view.isVisible());
    }

    void every_control_has_one_name_of_its_own_and_an_accessible_name() {
        testdb t;
        t.shared.curop = "修改光盘";
        ui::cdmview view(t.ctx());
        QMap<QString, int> names;
        for (QWidget* w : view.findChildren<QWidget*>()) {
            // Children that Qt makes for itself carry names starting with qt_ and may repeat, so
            // they are left out of the count.
            if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_")) ++names[w->objectName()];
            const bool actionable = qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                                    qobject_cast<QListWidget*>(w) || qobject_cast<QComboBox*>(w) ||
                                    qobject_cast<QTabBar*>(w) || qobject_cast<QTableView*>(w) ||
                                    qobject_cast<ui::clicklabel*>(w);
            // A combo's own edit line is the combo; the actor combo's two parts carry its name.
            if (!actionable || qobject_cast<QComboBox*>(w->parentWidget())) continue;
            // The parts of the actor combo may go without an object name, but the check after this
            // one still asks them for an accessible name.
            if (!qobject_cast<ui::cdmactors*>(w->parentWidget())) {
                QVERIFY2(!w->objectName().isEmpty(), qPrintable(w->metaObject()->className()));
            }
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
        }
        // A name starts at 0 and is raised at each meeting, so 1 means unique. A second control of
        // the same name gives 2 and fails with that name.
        for (auto it = names.cbegin(); it != names.cend(); ++it) QVERIFY2(it.value() == 1, qPrintable(it.key()));
        // The loop above cannot notice a control that is absent, so these six are asked for by
        // name.
        for (const char* face : {"Image1(0)", "Image1(1)", "Image2(0)", "Image2(1)", "Label1", "Label2"}) {
            QVERIFY2(names.contains(face), face);
        }
        QCOMPARE(child(view, "qx")->accessibleName(), QString("取消"));
        QCOMPARE(child(view, "Combo1")->accessibleName(), QString("演    员："));
    }

    void text_from_an_input_method_meets_the_digits_rule_too() {
        testdb t;
        t.shared.curop = "添加光盘";
        ui::cdmview view(t.ctx());
        view.show();
        // Committed text arrives as one event and not as key presses, so a rule that looked only
        // at keys would let it through.
        auto commit = [](QWidget* w, const QString& text) {
            QInputMethodEvent e;
            e.setCommitString(text);
            QApplication::sendEvent(w, &e);
        };
        auto* year = child<QLineEdit>(view, "txtinfo(3)");
        commit(year, "1993");
        QCOMPARE(year->text(), QString("1993"));
        QVERIFY(t.msg.shown.empty());
        // A character that is no digit, a full-width digit that Unicode counts as one, and a
        // mixture. The mixture is refused whole: taking just its 9 would leave 19939.
        for (const char* text : {"年", "１", "9年"}) {
            // Cleared each time, so that the comparison below proves exactly one message for this
            // commit.
            t.msg.clear();
            commit(year, text);
            QCOMPARE(year->text(), QString("1993"));
            QCOMPARE(t.msg.shown, (std::vector<std::pair<std::string, icon>>{{"请输入数字！！！", icon::information}}));
        }
        t.msg.clear();
        // The same kind of event is accepted by the free text fields, so the refusal belongs to
        // the number fields alone.
        commit(child(view, "txtinfo(1)"), "霸王别姬");
        commit(child(view, "txtinfo(8)"), "京剧");
        QCOMPARE(child<QLineEdit>(view, "txtinfo(1)")->text(), QString("霸王别姬"));
        QCOMPARE(child<QPlainTextEdit>(view, "txtinfo(8)")->toPlainText(), QString("京剧"));
        QVERIFY(t.msg.shown.empty());
    }

    void a_film_with_two_actors_is_added_through_the_screen_and_found_again() {
        testdb t;
        t.exec("insert into 影片类型 (影片类型) values ('剧情'), ('动作')");
        // These prices fill txtinfo(6) with 30 and txtinfo(5) with 5. Neither field is typed
        // below, so the 30 in the stored row comes from here.
        t.exec("update 自定义 set 购买价格 = 30, 出租价格 = 5");
        t.shared.curop = "添加光盘";
        ui::cdmview view(t.ctx());
        view.show();
        QCOMPARE(view.windowTitle(), QString("   光盘管理---------添加光盘"));
        QVERIFY(!child(view, "txtselect(0)")->isVisible());
        QCOMPARE(view.focusWidget(), child(view, "txtinfo(0)"));
        QCOMPARE(child<QLineEdit>(view, "txtinfo(6)")->text(), QString("30"));

        const std::pair<const char*, const char*> typed[] = {
            {"txtinfo(0)", "F9"},  {"txtinfo(1)", "霸王别姬"}, {"txtinfo(2)", "陈凯歌"}, {"txtinfo(3)", "1993"},
            {"txtinfo(4)", "171"}, {"txtinfo(7)", "2"},        {"txtinfo(8)", "京剧"},
        };
        for (const auto& [control, text] : typed) type(child(view, control), text);
        // Backspace is refused in a number field too: the year stays as typed.
        QTest::keyClick(child(view, "txtinfo(3)"), Qt::Key_Backspace);
        QCOMPARE(child<QLineEdit>(view, "txtinfo(3)")->text(), QString("1993"));
        QCOMPARE(last(t), QString("请输入数字！！！"));

        auto* genre = child<QComboBox>(view, "Combo2");
        QCOMPARE(genre->count(), 2);
        type(genre->lineEdit(), "剧情");
        auto* actors = child<ui::cdmactors>(view, "Combo1");
        for (const char* name : {"张国荣", "巩俐"}) {
            type(actors->edit(), name);
            // Return puts the name in the list and leaves it selected in the edit line, so the
            // next name typed replaces it. Without the selection the second entry would read
            // 张国荣巩俐.
            QTest::keyClick(actors->edit(), Qt::Key_Return);
            QCOMPARE(actors->edit()->selectedText(), QString(name));
        }
        QCOMPARE(actors->list()->count(), 2);
        // Drops the refusal of the Backspace, so that the next message can only come from saving.
        t.msg.clear();
        click(child(view, "qd"));
        QCOMPARE(last(t), QString("添加成功！！！"));
        QCOMPARE(t.rows("select 影片名称, 发行年度, 影片类型, 购买价格 from 影片资料"),
                 (std::vector<std::string>{"霸王别姬|1993|剧情|30"}));
        QCOMPARE(t.rows("select 演员 from 演员 where 影片编号 = 'F9'"), (std::vector<std::string>{"张国荣", "巩俐"}));
        // After a successful save the form is ready for another film: the title and the actors are
        // gone, and the rental price is back at its default of 5.
        QCOMPARE(child<QLineEdit>(view, "txtinfo(1)")->text(), QString());
        QCOMPARE(child<QLineEdit>(view, "txtinfo(5)")->text(), QString("5"));
        QCOMPARE(actors->list()->count(), 0);

        // The first tab changes the mode in the open window, and the shared session follows along
        // with the title.
        clicktab(view, 0);
        QCOMPARE(view.windowTitle(), QString("   光盘管理---------光盘查询"));
        QCOMPARE(QString::fromStdString(t.shared.curop), QString("光盘查询"));
        type(child<QComboBox>(view, "comsel(0)")->lineEdit(), "影片编号");
        // Typed in lower case although F9 is stored: the search by number ignores case.
        type(child(view, "txtselect(0)"), "f9");
        click(child(view, "search(0)"));
        QCOMPARE(child<QLineEdit>(view, "txtinfo(1)")->text(), QString("霸王别姬"));
        QCOMPARE(child<QPlainTextEdit>(view, "txtinfo(8)")->toPlainText(), QString("京剧"));
        auto* list = child<QListWidget>(view, "lstinfo");
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(1)->text(), QString("巩俐"));
    }

    void the_pointer_over_the_screen_leaves_every_typed_text_as_it_is() {
        testdb t;
        t.addfilm("F1", "英雄", 5, {"甲"});
        t.shared.curop = "修改光盘";
        ui::cdmview view(t.ctx());
        view.show();
        type(child<QComboBox>(view, "comsel(0)")->lineEdit(), "影片编号");
        type(child(view, "txtselect(0)"), "F1");
        // This pass comes before the search and the later one while edits wait to be saved, so
        // text rewritten by pointer movement would show up in either state.
        rentora::testing::sweep(view);
        QCOMPARE(child<QLineEdit>(view, "txtselect(0)")->text(), QString("F1"));
        click(child(view, "search(0)"));
        QCOMPARE(child<QLineEdit>(view, "txtinfo(1)")->text(), QString("英雄"));

        auto* director = child<QLineEdit>(view, "txtinfo(2)");
        // Selecting first makes the typed text replace the loaded value instead of joining it.
        director->selectAll();
        type(director, "张艺谋");
        child<QPlainTextEdit>(view, "txtinfo(8)")->selectAll();
        type(child(view, "txtinfo(8)"), "新介绍");
        child<QComboBox>(view, "Combo4")->lineEdit()->selectAll();
        type(child<QComboBox>(view, "Combo4")->lineEdit(), "粤语");
        auto* actors = child<ui::cdmactors>(view, "Combo1");
        type(actors->edit(), "乙");
        QTest::keyClick(actors->edit(), Qt::Key_Return);
        // The search field becomes F1x, which names no film. The save below still succeeds, so it
        // does not depend on what stands in that field.
        type(child(view, "txtselect(0)"), "x");
        rentora::testing::sweep(view);
        rentora::testing::hover(child(view, "qd"));
        QCOMPARE(director->text(), QString("张艺谋"));
        QCOMPARE(child<QLineEdit>(view, "txtselect(0)")->text(), QString("F1x"));
        click(child(view, "qd"));
        QCOMPARE(last(t), QString("修改成功！！！"));
        // No condition is needed, as the table holds this one film.
        QCOMPARE(t.rows("select 导演, 影片介绍, 影片语言 from 影片资料"),
                 std::vector<std::string>{"张艺谋|新介绍|粤语"});
        QCOMPARE(t.rows("select 演员 from 演员 order by rowid"), (std::vector<std::string>{"甲", "乙"}));
    }

    void the_removal_menu_takes_the_chosen_actor_out() {
        testdb t;
        t.shared.curop = "修改光盘";
        ui::cdmview view(t.ctx());
        view.show();
        auto* actors = child<ui::cdmactors>(view, "Combo1");
        for (const char* name : {"甲", "乙", "丙"}) {
            actors->edit()->clear();
            type(actors->edit(), name);
            QTest::keyClick(actors->edit(), Qt::Key_Return);
        }
        auto* list = actors->list();
        // Item rectangles are in the coordinates of the viewport, so the click goes there and not
        // to the list itself. Entry 1 is 乙.
        click(list->viewport(), list->visualItemRect(list->item(1)).center());
        auto* menu = child<QMenu>(view, "list");
        QVERIFY(menu->isVisible());
        QCOMPARE(menu->actions().at(0)->text(), QString("删除指定的演员"));
        menu->actions().at(0)->trigger();
        // trigger() runs the action without a click on the menu, so the open menu is put away by
        // hand.
        menu->hide();
        QCOMPARE(list->count(), 2);
        // 丙 has moved up from index 2 to 1, which shows that the middle entry went and not the
        // last.
        QCOMPARE(list->item(1)->text(), QString("丙"));
    }

    void the_removal_menu_opens_for_a_choice_and_not_for_the_focus_arriving() {
        testdb t;
        t.shared.curop = "添加光盘";
        ui::cdmview view(t.ctx());
        view.show();
        // hasFocus() is true only in an active window, so the window has to be on the screen
        // before the focus is tested.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto* actors = child<ui::cdmactors>(view, "Combo1");
        for (const char* name : {"甲", "乙", "丙"}) {
            actors->edit()->clear();
            type(actors->edit(), name);
            QTest::keyClick(actors->edit(), Qt::Key_Return);
        }
        auto* list = actors->list();
        auto* menu = child<QMenu>(view, "list");
        // Tab from the edit line into the list chooses no entry.
        list->setFocus(Qt::TabFocusReason);
        QVERIFY(list->hasFocus());
        QVERIFY(!menu->isVisible());
        // With no entry chosen the action has nothing to remove, and all three names stay.
        menu->actions().at(0)->trigger();
        QCOMPARE(list->count(), 3);
        // An arrow key chooses, and the removal takes the entry it chose.
        QTest::keyClick(list, Qt::Key_Down);
        // After the two presses the chosen entry is 乙, as the removal shows: 甲 and 丙 are left.
        QTest::keyClick(list, Qt::Key_Down);
        QVERIFY(menu->isVisible());
        menu->actions().at(0)->trigger();
        menu->hide();
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), QString("甲"));
        QCOMPARE(list->item(1)->text(), QString("丙"));
    }

    void a_click_below_the_last_row_opens_the_grid_menu_on_the_current_cell() {
        testdb t;
        t.addfilm("F1", "英雄", 5);
        t.addfilm("F2", "Matrix", 2);
        t.shared.curop = "光盘查询";
        ui::cdmview view(t.ctx());
        view.show();
        type(child<QComboBox>(view, "comsel(0)")->lineEdit(), "导演");
        type(child(view, "txtselect(0)"), "导演甲");
        click(child(view, "search(0)"));
        auto* grid = child<QTableView>(view, "MSHFlexGrid1");
        auto* menu = child<QMenu>(view, "modimsf");
        // Makes row 1, film F2, the current cell. The later click below the rows has to fall back
        // on it.
        click(grid->viewport(), grid->visualRect(grid->model()->index(1, 3)).center());
        QVERIFY(menu->isVisible());
        // Hidden here so that the next visibility check proves a second opening.
        menu->hide();
        // Four pixels above the bottom edge. The check that follows makes sure that no row reaches
        // down there, or the test would only repeat an ordinary cell click.
        const QPoint below(10, grid->viewport()->height() - 4);
        QVERIFY(!grid->indexAt(below).isValid());
        click(grid->viewport(), below);
        QVERIFY(menu->isVisible());
        menu->actions().at(0)->trigger();
        menu->hide();
        // The first action turns the query into a modification of the current row's film, and the
        // panel takes the place of the grid.
        QCOMPARE(QString::fromStdString(t.shared.curop), QString("修改光盘"));
        QCOMPARE(child<QLineEdit>(view, "txtinfo(0)")->text(), QString("F2"));
        QVERIFY(!grid->isVisible());
    }

    void an_actor_chosen_as_the_search_field_lists_every_film_with_that_actor() {
        testdb t;
        // 甲 plays in F1 and F2 but not in F3, so a right answer has two rows. That 乙 is also in F1
        // must not add another.
        t.addfilm("F1", "英雄", 5, {"甲", "乙"});
        t.addfilm("F2", "Matrix", 2, {"甲"});
        t.addfilm("F3", "无间道", 2, {"丙"});
        t.shared.curop = "光盘查询";
        ui::cdmview view(t.ctx());
        view.show();
        type(child<QComboBox>(view, "comsel(0)")->lineEdit(), "演员");
        type(child(view, "txtselect(0)"), "甲");
        // Return in the search field starts the search just as a click on search(0) does.
        QTest::keyClick(child(view, "txtselect(0)"), Qt::Key_Return);
        QCOMPARE(last(t), QString());
        auto* grid = child<QTableView>(view, "MSHFlexGrid1");
        QVERIFY(grid->isVisible());
        QCOMPARE(grid->model()->rowCount(), 2);
        QCOMPARE(grid->model()->index(0, 0).data().toString(), QString("F1"));
        QCOMPARE(grid->model()->index(1, 0).data().toString(), QString("F2"));
    }

    void a_grid_cell_opens_the_grid_menu_whose_delete_refreshes_the_grid() {
        testdb t;
        t.addfilm("F1", "英雄", 5, {"甲"});
        t.addfilm("F2", "Matrix", 2);
        t.shared.curop = "删除光盘";
        ui::cdmview view(t.ctx());
        view.show();
        type(child<QComboBox>(view, "comsel(0)")->lineEdit(), "导演");
        type(child(view, "txtselect(0)"), "导演甲");
        QTest::keyClick(child(view, "txtselect(0)"), Qt::Key_Return);
        auto* grid = child<QTableView>(view, "MSHFlexGrid1");
        QVERIFY(grid->isVisible());
        QVERIFY(!child(view, "Frame1")->isVisible());
        QCOMPARE(grid->model()->rowCount(), 2);
        // One column for each of the twelve that addfilm fills, in the same order: index 1 is the
        // title, 3 the director and 5 the description.
        QCOMPARE(grid->model()->columnCount(), 12);
        QCOMPARE(grid->model()->headerData(5, Qt::Horizontal).toString(), QString("影片介绍"));
        QCOMPARE(grid->model()->index(1, 1).data().toString(), QString("Matrix"));

        // The column matters as well as the row. Deleting from column 0 sets the search to 影片编号
        // with the value F2 and runs it again. That film is gone, so the grid ends with 0 rows
        // although F1 is still stored.
        const QModelIndex cell = grid->model()->index(1, 0);
        click(grid->viewport(), grid->visualRect(cell).center());
        auto* menu = child<QMenu>(view, "modimsf");
        QVERIFY(menu->isVisible());
        QCOMPARE(menu->actions().at(1)->text(), QString("册除光盘"));
        menu->actions().at(1)->trigger();
        menu->hide();
        QCOMPARE(last(t), QString("此光盘记录已成功删除！！！"));
        // Read from the database, because the empty grid alone would look the same if both films
        // had been deleted.
        QCOMPARE(t.rows("select 影片编号 from 影片资料"), std::vector<std::string>{"F1"});
        QCOMPARE(grid->model()->rowCount(), 0);
        QVERIFY(grid->isVisible());
        QCOMPARE(child<QComboBox>(view, "comsel(0)")->currentText(), QString("影片编号"));
        QCOMPARE(child<QLineEdit>(view, "txtselect(0)")->text(), QString("F2"));
    }

    void the_grid_menu_acts_on_the_clicked_rows_film_and_on_none_from_the_header() {
        testdb t;
        t.addfilm("F1", "英雄", 5, {"甲"});
        t.addfilm("F2", "Matrix", 2, {"乙"});
        t.shared.curop = "光盘查询";
        ui::cdmview view(t.ctx());
        view.show();
        type(child<QComboBox>(view, "comsel(0)")->lineEdit(), "导演");
        type(child(view, "txtselect(0)"), "导演甲");
        click(child(view, "search(0)"));
        auto* grid = child<QTableView>(view, "MSHFlexGrid1");
        auto* menu = child<QMenu>(view, "modimsf");
        QCOMPARE(grid->model()->rowCount(), 2);

        // The header row: the menu opens, and neither of its actions chooses a film.
        auto* header = grid->horizontalHeader();
        for (int action : {0, 1}) {
            // The header has a viewport of its own. The point lies five pixels inside the second
            // section, at half its height.
            click(header->viewport(), QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
            QVERIFY(menu->isVisible());
            menu->actions().at(action)->trigger();
            menu->hide();
        }
        // The loop ran both actions, modify and delete. Two films and an unchanged mode show that
        // neither took effect.
        QCOMPARE(t.count("影片资料"), 2LL);
        QCOMPARE(QString::fromStdString(t.shared.curop), QString("光盘查询"));
        QVERIFY(grid->isVisible());
        QVERIFY(t.msg.shown.empty());

        // The director of the second row, a value the first row holds too.
        click(grid->viewport(), grid->visualRect(grid->model()->index(1, 3)).center());
        QVERIFY(menu->isVisible());
        menu->actions().at(1)->trigger();
        menu->hide();
        QCOMPARE(last(t), QString("此光盘记录已成功删除！！！"));
        // Both films have the director 导演甲, so a deletion by the cell's value would have emptied
        // the table. Only F2 goes, and its actor 乙 with it.
        QCOMPARE(t.rows("select 影片编号 from 影片资料"), std::vector<std::string>{"F1"});
        QCOMPARE(t.rows("select 演员 from 演员"), std::vector<std::string>{"甲"});
        QCOMPARE(QString::fromStdString(t.shared.curop), QString("删除光盘"));
        // The clicked column becomes the search field, here the director and not the number.
        QCOMPARE(child<QComboBox>(view, "comsel(0)")->currentText(), QString("导演"));
    }

    void a_stock_below_zero_is_shown_and_kept_while_typed_keys_stay_digits() {
        testdb t;
        t.addfilm("F1", "英雄", 5);
        // The stock is set by a statement because the field refuses a typed minus sign.
        t.exec("update 影片资料 set 总数 = -3 where 影片编号 = 'F1'");
        t.shared.curop = "修改光盘";
        ui::cdmview view(t.ctx());
        view.show();
        type(child<QComboBox>(view, "comsel(0)")->lineEdit(), "影片编号");
        type(child(view, "txtselect(0)"), "F1");
        click(child(view, "search(0)"));
        auto* stock = child<QLineEdit>(view, "txtinfo(7)");
        QCOMPARE(stock->text(), QString("-3"));
        t.msg.clear();
        // At the front a minus sign could otherwise be accepted, giving --3. The refusal therefore
        // comes from the key and not from its position.
        stock->setCursorPosition(0);
        type(stock, "-");
        QCOMPARE(stock->text(), QString("-3"));
        QCOMPARE(last(t), QString("请输入数字！！！"));
        // Saving an untouched -3 succeeds, so the digits rule guards typing and not the value
        // already loaded.
        click(child(view, "qd"));
        QCOMPARE(last(t), QString("修改成功！！！"));
        QCOMPARE(t.value("select 总数 from 影片资料 where 影片编号 = 'F1'"), std::string("-3"));
        // The sign erased with Delete leaves a plain number, as the field shows it.
        stock->setCursorPosition(0);
        // Delete is allowed where Backspace is refused. It takes the sign off, and the save then
        // stores 3.
        QTest::keyClick(stock, Qt::Key_Delete);
        click(child(view, "qd"));
        QCOMPARE(t.value("select 总数 from 影片资料 where 影片编号 = 'F1'"), std::string("3"));
    }

    void tab_walks_the_designed_focus_order_in_every_mode() {
        const QStringList panel = {"txtinfo(0)", "txtinfo(1)", "txtinfo(2)", "Combo1",     "txtinfo(3)",
                                   "txtinfo(4)", "Combo4",     "txtinfo(5)", "txtinfo(6)", "txtinfo(7)",
                                   "Combo2",     "Combo3",     "txtinfo(8)"};
        const QStringList search = {"txtselect(0)", "comsel(0)"};
        // Querying and deleting hide Combo1, so Tab cannot stop there. Those modes have lstinfo
        // after the tab strip instead.
        const QStringList nocombo1 = [&] {
            QStringList l = panel;
            l.removeAll("Combo1");
            return l;
        }();
        struct c {
            const char* op;
            bool grid;          // a search has filled the grid, which hides the panel
            QStringList order;  // from the control that has the focus at the opening
        };
        const c cases[] = {
            {"光盘查询", false, search + nocombo1 + QStringList{"TabStrip1", "lstinfo", "qd", "qx"}},
            {"添加光盘", false, panel + QStringList{"TabStrip1", "qd", "qx"}},
            {"修改光盘", false, search + panel + QStringList{"TabStrip1", "qd", "qx"}},
            {"删除光盘", false, search + nocombo1 + QStringList{"TabStrip1", "lstinfo", "qd", "qx"}},
            // Tab passes the grid as one control, not cell by cell.
            {"光盘查询", true, search + QStringList{"TabStrip1", "MSHFlexGrid1", "qd", "qx"}},
        };
        // The names at which the climb from a focused widget stops. A new control in the focus
        // order has to be added here, or it is reported as "?".
        QSet<QString> known(panel.begin(), panel.end());
        for (const char* n : {"txtselect(0)", "comsel(0)", "TabStrip1", "MSHFlexGrid1", "lstinfo", "qd", "qx"})
            known << n;
        for (const auto& k : cases) {
            testdb t;
            t.addfilm("F1", "英雄", 5);
            t.addfilm("F2", "Matrix", 2);
            t.shared.curop = k.op;
            ui::cdmview view(t.ctx());
            view.show();
            // The loop sends its keys to the application's focus widget, which is null while no
            // window is active.
            QApplication::setActiveWindow(&view);
            QVERIFY(QTest::qWaitForWindowActive(&view));
            if (k.grid) {
                type(child<QComboBox>(view, "comsel(0)")->lineEdit(), "导演");
                type(child(view, "txtselect(0)"), "导演甲");
                click(child(view, "search(0)"));
                QVERIFY(child(view, "MSHFlexGrid1")->isVisible());
                // The search may leave the focus elsewhere, and the expected order starts at the
                // search field.
                child(view, "txtselect(0)")->setFocus();
            }
            // The control a focused widget belongs to: a combo's edit line and
            // the actor list's parts go by their control.
            auto control = [&](QWidget* w) {
                for (; w != nullptr && w != &view; w = w->parentWidget()) {
                    if (known.contains(w->objectName())) return w->objectName();
                }
                // A focus stop outside the known names shows up in the comparison instead of being
                // passed over.
                return QString("?");
            };
            QStringList walked;
            // One name more than the order holds is collected, to see the round close. The grid
            // case has 6 names, so it stops at 7, or after 18 presses if the focus gets stuck.
            for (int i = 0; i < 3 * k.order.size() && walked.size() <= k.order.size(); ++i) {
                const QString now = control(QApplication::focusWidget());
                // A control made of several widgets can take more than one Tab, so repeats in a
                // row count once.
                if (walked.isEmpty() || walked.back() != now) walked << now;
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            // Round once, back at the first control.
            QCOMPARE(walked.mid(0, k.order.size()), k.order);
            // value() gives an empty string when the walk was too short, so the check fails
            // instead of reading past the end.
            QCOMPARE(walked.value(k.order.size()), k.order.first());
        }
    }
};

QTEST_MAIN(cdmtest)
#include "cdm_test.moc"
