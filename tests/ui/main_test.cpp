/*
 * Tests the main window as a shell: its frame and status line, the commands behind menu and
 * toolbar, the tabs of the counter, and the names of its controls. The window is given a recording
 * opener, so a command leaves an entry in a list where a screen would otherwise open and wait.
 * What a command chose is read from curop in the shared state, which the window and the counter
 * tabs both set. loaded() is called before anything is checked.
 */
#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QtTest>

#include "testdb.h"
#include "typing.h"
#include "ui/mainwindow.h"
#include "ui/widgets.h"

using namespace rentora;
using rentora::testing::recordingopener;
using rentora::testing::testdb;

class maintest : public QObject {
    Q_OBJECT

private slots:
    void the_window_has_its_caption_fixed_size_and_no_maximise() {
        testdb t;
        recordingopener opener;
        ui::mainwindow w(t.ctx(), &opener);
        // Logged on before loaded(), so that the status line can name the administrator.
        t.logon("店长");
        w.loaded();
        w.show();
        QCOMPARE(w.windowTitle(), QString("Rentora V1.0"));
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        // The frame counts in these numbers, so the client area is smaller. The resize below must
        // change nothing.
        QCOMPARE(w.frameGeometry().size(), QSize(755, 542));
        w.resize(900, 700);
        QCOMPARE(w.frameGeometry().size(), QSize(755, 542));
        QCOMPARE(w.findChild<QLabel*>("StatusBar1")->text(), QString("当前的管理员：店长"));
        // After loading, the window stands on the first tab, selling, without a click.
        QCOMPARE(QString::fromStdString(t.shared.curop), QString("销售光盘"));
        QCOMPARE(w.findChild<QLabel*>("Label1")->text(), QString("销售光盘"));
    }

    void menu_items_and_toolbar_buttons_run_their_commands() {
        testdb t;
        recordingopener opener;
        ui::mainwindow w(t.ctx(), &opener);
        t.logon("店长");
        w.loaded();
        // Caption of the action on the left, the curop it must set on the right. The two need not
        // be equal: 会员查询 sets 查询会员. The entries in brackets are menu items, the last two are
        // toolbar buttons.
        const std::pair<const char*, const char*> cases[] = {
            {"[ 添加光盘 ]", "添加光盘"}, {"[ 修改会员 ]", "修改会员"}, {"[ 管理员查询 ]", "管理员查询"},
            {"查询影片", "光盘查询"},     {"会员查询", "查询会员"},
        };
        for (const auto& [caption, curop] : cases) {
            // The actions carry their caption as object name, which is how they are found here.
            auto* action = w.findChild<QAction*>(caption);
            QVERIFY2(action != nullptr, caption);
            action->trigger();
            QCOMPARE(QString::fromStdString(t.shared.curop), QString(curop));
        }
        // One opened screen for each of the five cases; a command that set curop but opened
        // nothing, or opened twice, would be caught here.
        QCOMPARE(int(opener.opened.size()), 5);
        w.findChild<QAction*>("[ 退出 ]")->trigger();
        // Quitting goes through the opener as well, so the test process itself keeps running.
        QCOMPARE(opener.quits, 1);
        const auto top = w.menuBar()->actions();
        QCOMPARE(top.size(), 11);
        // The first of the 11 entries is a bare separator text, so the real menus start at index
        // 1.
        QCOMPARE(top.front()->text(), QString("||"));
        QCOMPARE(top.at(1)->text(), QString("系统配置"));
        QStringList tools;
        for (auto* a : w.findChild<QToolBar*>("Toolbar1")->actions()) tools << a->text();
        QCOMPARE(tools, (QStringList{"查询影片", "会员查询", "锁屏系统启动", "关于"}));
    }

    void tabs_switch_the_counter_and_keep_the_typed_names() {
        testdb t;
        recordingopener opener;
        ui::mainwindow w(t.ctx(), &opener);
        w.loaded();
        w.show();
        // The search text and the film number are typed on the first tab; after the switch the
        // first must still be there and the second must be gone.
        auto* film = w.findChild<QLineEdit*>("txtselect(0)");
        rentora::testing::type(film, "影片");
        rentora::testing::type(w.findChild<QLineEdit*>("txtinfo(0)"), "X1");
        auto* tabs = w.findChild<QTabBar*>("TabStrip1");
        QCOMPARE(tabs->count(), 3);
        // Index 2 is the third tab, returning. Text1 is visible there and hidden again on the
        // first tab.
        tabs->setCurrentIndex(2);
        QCOMPARE(w.findChild<QLabel*>("Label1")->text(), QString("归还光盘"));
        QCOMPARE(QString::fromStdString(t.shared.curop), QString("归还光盘"));
        QVERIFY(w.findChild<QLineEdit*>("Text1")->isVisible());
        QCOMPARE(film->text(), QString("影片"));
        QCOMPARE(w.findChild<QLineEdit*>("txtinfo(0)")->text(), QString());
        tabs->setCurrentIndex(0);
        QVERIFY(!w.findChild<QLineEdit*>("Text1")->isVisible());
    }

    void every_control_a_person_can_act_on_has_a_name() {
        testdb t;
        recordingopener opener;
        ui::mainwindow w(t.ctx(), &opener);
        w.loaded();
        w.show();
        int checked = 0;
        for (QWidget* c : w.findChildren<QWidget*>()) {
            const bool actionable = qobject_cast<QLineEdit*>(c) || qobject_cast<QPlainTextEdit*>(c) ||
                                    qobject_cast<QListWidget*>(c) || qobject_cast<QTabBar*>(c) ||
                                    qobject_cast<ui::clicklabel*>(c);
            // Widgets that sit inside a line edit belong to that field and are not judged on their
            // own.
            if (!actionable || qobject_cast<QLineEdit*>(c->parentWidget())) continue;
            ++checked;
            QVERIFY2(!c->objectName().isEmpty(), qPrintable(c->metaObject()->className()));
            QVERIFY2(!c->accessibleName().isEmpty(), qPrintable(c->objectName()));
        }
        // A lower bound, so that the loop cannot pass by finding next to nothing to check.
        QVERIFY(checked >= 15);
        QCOMPARE(w.findChild<QWidget*>("search(0)")->accessibleName(), QString("查询"));
        // The accessible name is the label's caption as shown, inner spaces and colon included.
        QCOMPARE(w.findChild<QWidget*>("txtinfo(3)")->accessibleName(), QString("导    演："));
    }
};

QTEST_MAIN(maintest)
#include "main_test.moc"
