// Run under a real X server with a window manager (outer_size.sh starts both):
// the main window's outer size, frame included, is the designed one.
#include <QtTest>

#include "testdb.h"
#include "ui/mainwindow.h"

using namespace rentora;
using rentora::testing::recordingopener;
using rentora::testing::testdb;

class outersizetest : public QObject {
    Q_OBJECT

private slots:
    void the_outer_frame_is_755_by_542_once_the_window_manager_has_framed_it() {
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        testdb t;
        recordingopener opener;
        ui::mainwindow w(t.ctx(), &opener);
        t.shared.curadmin = "店长";
        w.loaded();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The window manager's frame has arrived: the outer size is more than the inner.
        QTRY_VERIFY_WITH_TIMEOUT(w.frameGeometry().height() > w.geometry().height(), 20000);
        QTRY_COMPARE(w.frameGeometry().size(), QSize(755, 542));
        QVERIFY(w.geometry().width() < 755);
        // A request to grow changes nothing.
        w.resize(900, 700);
        QCoreApplication::processEvents();
        QTRY_COMPARE(w.frameGeometry().size(), QSize(755, 542));
    }
};

QTEST_MAIN(outersizetest)
#include "outer_size_test.moc"
