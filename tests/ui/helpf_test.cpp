#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "naming.h"
#include "testdb.h"
#include "ui/screens.h"

using namespace rentora;

class helpftest : public QObject {
    Q_OBJECT

private slots:
    void the_introduction_shows_its_text_and_closes_with_its_button() {
        rentora::testing::testdb t;
        QString text, title, problems;
        Qt::WindowFlags flags;
        bool fixed = false;
        QTimer::singleShot(0, [&] {
            QWidget* form = QApplication::activeModalWidget();
            QVERIFY(form != nullptr);
            title = form->windowTitle();
            flags = form->windowFlags();
            fixed = form->minimumSize() == form->maximumSize();
            text = form->findChild<QLabel*>("Label2")->text();
            problems = rentora::testing::namecheck(*form);
            auto* quit = form->findChild<QPushButton*>("Command1");
            QCOMPARE(quit->text(), QString("退  出"));
            QTest::mouseClick(quit, Qt::LeftButton);
        });
        ui::show_helpf(nullptr, t.ctx());  // returns once the button has closed it
        QCOMPARE(title, QString("Rentora"));
        QVERIFY(fixed);
        QVERIFY(flags & Qt::Tool);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(text.startsWith("    这是我在本次毕业设计中开发的"));
        QVERIFY(text.endsWith("进入科学高效的信息管理世纪！"));
        QCOMPARE(problems, QString());
    }
};

QTEST_MAIN(helpftest)
#include "helpf_test.moc"
