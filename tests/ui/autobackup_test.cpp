/*
 * Drives the automatic-backup screen and the restore from a dated copy through the real widgets,
 * with the test database's own clock and folder picker in place of the system's. The screens are
 * modal: the call that opens one does not return until it closes, so each test queues its steps on
 * a timer beforehand and checks the outcome afterwards. The steps run in lambdas, where a failed
 * QVERIFY leaves the lambda and not the test, which is why flags and a scope guard carry results
 * out and keep a screen from staying open.
 */
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QtTest>

#include "autobackup/dated.h"
#include "data/settings.h"
#include "testdb.h"
#include "typing.h"
#include "ui/mainwindow.h"
#include "ui/qtports.h"
#include "ui/screens.h"

using namespace rentora;
using rentora::testing::tempfolder;
using rentora::testing::testdb;

class autobackup_test : public QObject {
    Q_OBJECT

private:
    // Null when no modal window is open or when the open one is no QDialog. The lambdas check the
    // result before they use it.
    static QDialog* screen() { return qobject_cast<QDialog*>(QApplication::activeModalWidget()); }
    // Looks a control up by type and object name. QVERIFY cannot be used here because it returns
    // without a value, so a missing control ends the whole program with its name in the message.
    template <class W>
    static W* in(QWidget* d, const char* name) {
        auto* w = d->findChild<W*>(name);
        if (!w) qFatal("no control %s", name);
        return w;
    }
    static void click(QWidget* w) {
        // A check box takes a click on its box, at its left.
        const QPoint at = qobject_cast<QCheckBox*>(w) ? QPoint(8, w->height() / 2) : w->rect().center();
        // The pointer is moved there first, as a hand would do it, so the widget has it over the
        // spot before the press comes.
        QTest::mouseMove(w, at);
        QTest::mouseClick(w, Qt::LeftButton, {}, at);
    }
    // A check that fails inside the screen closes it, so that the test ends.
    static auto closing(QDialog* d) {
        // Runs when the caller's scope ends, also on the early return of a failed check. After a
        // normal close the screen is no longer visible and nothing is done; a null pointer is
        // accepted as well, so the guard may be set up before the screen is checked.
        return qScopeGuard([d] {
            if (d && d->isVisible()) d->reject();
        });
    }

private slots:
    // Follows one folder through its life: picked and saved in the screen, read back from the
    // settings, used at the next start and again at the exit. The first window is destroyed at the
    // end of its block, so the second one can know the settings only from what was stored.
    void the_folder_set_in_the_screen_holds_a_copy_after_a_restart() {
        testdb t;
        tempfolder stick;
        t.logon("店长");
        // The picker gives this answer instead of opening a dialog, so the click on "pick" below
        // fills in the stick's path.
        t.folders.answers = {stick.path().string()};
        {
            ui::mainwindow w(t.ctx());
            w.loaded();
            w.show();
            QCOMPARE(w.findChild<QLabel*>("StatusBar2")->text(), QString());
            // Shows that the queued steps ran to their end. Without it, a check that failed early
            // in the lambda would leave the code after trigger() running on as if the screen had
            // been filled in.
            bool seen = false;
            // Must be queued before trigger(), which blocks while the screen is open; the zero
            // timer then fires inside the screen's own event loop.
            QTimer::singleShot(0, &w, [&] {
                QDialog* d = screen();
                const auto guard = closing(d);
                QVERIFY(d && d->objectName() == "autobackup");
                click(in<QAbstractButton>(d, "pick"));
                QCOMPARE(in<QLineEdit>(d, "folder")->text(), QString::fromStdString(stick.path().string()));
                auto* keep = in<QLineEdit>(d, "keep");
                QCOMPARE(keep->text(), QString("14"));
                // The field starts with 14, so it is emptied first; a 3 merely added at the end
                // would make 143.
                keep->selectAll();
                QTest::keyClick(keep, Qt::Key_Delete);
                QTest::keyClicks(keep, "3");
                // The copy at start is ticked from the outset, while the one at exit needs the
                // click below. Both are expected in the saved settings.
                QVERIFY(in<QCheckBox>(d, "atstart")->isChecked());
                click(in<QCheckBox>(d, "atexit"));
                QVERIFY(in<QCheckBox>(d, "atexit")->isChecked());
                QCOMPARE(in<QAbstractButton>(d, "Command1")->accessibleName(), QString("确定"));
                click(in<QAbstractButton>(d, "Command1"));
                seen = true;
            });
            w.findChild<QAction*>("[ 自动备份 ]")->trigger();
            QVERIFY(seen);
            QVERIFY(t.msg.shown.empty());
            QCOMPARE(w.findChild<QLabel*>("StatusBar2")->text(), QString("还没有自动备份过"));
        }
        const auto saved = read_backup_settings(t.folder());
        QVERIFY(saved.has_value());
        QCOMPARE(saved->keep, 3);
        QVERIFY(saved->atstart && saved->atexit);
        // The next start makes the day's copy beside the counter and says when.
        ui::mainwindow again(t.ctx());
        again.loaded();
        again.show();
        // The copy need not be finished when loaded() returns, so the text is polled while the
        // event loop turns.
        QTRY_COMPARE(again.findChild<QLabel*>("StatusBar2")->text(),
                     QString("上次自动备份：2026-12-22 10:00（副本已逐页核对）"));
        const auto copies = dated_copies(stick.path());
        // Checked before front() is called: a failed comparison leaves the test, so an empty list
        // is never read.
        QCOMPARE(int(copies.size()), 1);
        QCOMPARE(copies.front().file.filename().string(), std::string("cd.mdb.20261222-101500"));
        // And the end of the program makes the exit's.
        t.clock.now = "20261222-190000";
        again.atexit();
        QCOMPARE(int(dated_copies(stick.path()).size()), 2);
        QVERIFY(!again.isVisible());
    }

    // The refusal goes to the recording message port, which opens no box, so the screen must still
    // be visible right after the click on Command1. Command2 then closes it, and the settings must
    // still be absent.
    void a_keep_count_that_is_no_number_is_refused_and_nothing_is_written() {
        testdb t;
        t.logon("店长");
        ui::mainwindow w(t.ctx());
        w.loaded();
        QTimer::singleShot(0, &w, [&] {
            QDialog* d = screen();
            const auto guard = closing(d);
            QVERIFY(d);
            rentora::testing::type(in<QLineEdit>(d, "folder"), "/media/usb/rentora");
            auto* keep = in<QLineEdit>(d, "keep");
            keep->selectAll();
            QTest::keyClicks(keep, "x");
            click(in<QAbstractButton>(d, "Command1"));
            QVERIFY(d->isVisible());
            click(in<QAbstractButton>(d, "Command2"));
        });
        w.findChild<QAction*>("[ 自动备份 ]")->trigger();
        QCOMPARE(QString::fromStdString(t.msg.last()), QString("保留的份数应是 1 到 1000 之间的整数！！！"));
        QVERIFY(!read_backup_settings(t.folder()).has_value());
    }

    // A dated copy chosen from the list: the question comes first, with no
    // progress window over it, and is answered by the pointer; the progress
    // shows only after the answer, and the copy is put in place.
    void restoring_a_dated_copy_asks_first_then_shows_the_progress() {
        testdb t;
        t.logon("店长");
        // Holds two films while the first database has none, so the count at the end tells whose
        // data is in place.
        testdb other;
        other.addfilm("001", "影片甲");
        other.addfilm("002", "影片乙");
        tempfolder stick;
        // The name follows the pattern of the dated copies, date and time after "cd.mdb.", so that
        // the list can offer it.
        std::filesystem::copy_file(other.db().file(), stick.path() / "cd.mdb.20261221-090000");
        // Real message boxes instead of the recorder in t.msg, because the order in which windows
        // appear is what is tested.
        ui::qtmsgport asks;
        t.folders.answers = {stick.path().string()};
        context c{t.db(), t.shared, asks, t.clock, t.folders};
        QWidget w;
        w.resize(400, 300);
        w.show();
        bool listed = false, asked = false, progress_before = false, progress_after = false;
        QString said;
        // The copy's progress window, shown or still waiting for its moment to show.
        const auto progress = [&w] { return w.findChild<QProgressDialog*>("copyprogress") != nullptr; };
        // Several windows follow one another here, so a repeating timer looks at whichever is
        // active instead of one queued step. It goes on ticking in the event loops that the
        // restore runs.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // Looked at before the modal window is, since the progress window may exist while no
            // modal window is active.
            if (asked && progress()) progress_after = true;
            QWidget* m = QApplication::activeModalWidget();
            if (m == nullptr) return;
            // The flag is set before the click, so a window still open at a later tick is not
            // clicked a second time.
            if (m->objectName() == "restorecopies" && !listed) {
                listed = true;
                click(in<QAbstractButton>(m, "Command1"));
            } else if (m->objectName() == "question" && !asked) {
                asked = true;
                // Must be read before the click on "yes"; after the answer a progress window is
                // expected.
                progress_before = progress();
                auto* box = qobject_cast<QMessageBox*>(m);
                QVERIFY(box);
                QVERIFY(box->text().endsWith("确定要恢复吗？"));
                click(box->findChild<QAbstractButton*>("yes"));
            } else if (m->objectName() == "message") {
                // Keeps the text of a message box and closes it, so that a restore that reports
                // trouble shows its words in the comparison with the empty string below instead of
                // waiting for a person.
                said = qobject_cast<QMessageBox*>(m)->text();
                click(qobject_cast<QMessageBox*>(m)->button(QMessageBox::Ok));
            }
        });
        poll.start(20);
        ui::run_restore_choosing(&w, c);
        poll.stop();
        QVERIFY(listed);
        QVERIFY(asked);
        QVERIFY(!progress_before);
        QVERIFY(progress_after);
        QCOMPARE(said, QString());
        QCOMPARE(t.count("影片资料"), 2LL);
    }
};

// The class is declared in a .cpp file, so the generated moc code has to be included after it.
QTEST_MAIN(autobackup_test)
#include "autobackup_test.moc"
