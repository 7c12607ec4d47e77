#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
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
        QString text, title, problems, button;
        Qt::WindowFlags flags;
        bool fixed = false, found = false, closed = false;
        // Nothing is asserted in here: an assertion would leave the lambda with
        // the form still open, and the test would wait for it until CTest's
        // time-out. What is seen is kept; the form is closed whatever happens.
        QTimer::singleShot(0, [&] {
            QWidget* form = QApplication::activeModalWidget();
            if (form == nullptr) {
                for (QWidget* w : QApplication::topLevelWidgets()) w->close();
                return;
            }
            found = true;
            title = form->windowTitle();
            flags = form->windowFlags();
            fixed = form->minimumSize() == form->maximumSize();
            if (auto* label = form->findChild<QLabel*>("Label2")) text = label->text();
            problems = rentora::testing::namecheck(*form);
            auto* quit = form->findChild<QPushButton*>("Command1");
            if (quit != nullptr) button = quit->text();
            if (quit != nullptr && quit->isVisible()) QTest::mouseClick(quit, Qt::LeftButton);
            closed = !form->isVisible();
            if (!closed) form->close();
        });
        ui::show_helpf(nullptr, t.ctx());  // returns once the button has closed it
        QVERIFY2(found, "the introduction is not shown as a modal form");
        QCOMPARE(button, QString("退  出"));
        QVERIFY2(closed, "the button did not close the introduction");
        QCOMPARE(title, QString("Rentora"));
        QVERIFY(fixed);
        QVERIFY(flags & Qt::Tool);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(text.startsWith("    这是我在本次毕业设计中开发的"));
        QVERIFY(text.endsWith("进入科学高效的信息管理世纪！"));
        QCOMPARE(problems, QString());
    }

    void the_about_screen_names_the_release() {
        rentora::testing::testdb t;
        QString shown;
        // The About screen closes itself after its three ticks; what it showed is kept meanwhile.
        QTimer::singleShot(0, [&] {
            if (QWidget* form = QApplication::activeModalWidget()) {
                if (auto* label = form->findChild<QLabel*>("version")) shown = label->text();
            }
        });
        ui::show_about(nullptr, t.ctx());
        QCOMPARE(shown, QString::fromUtf8("版本 " RENTORA_VERSION));
        QVERIFY(QString(RENTORA_VERSION).contains(QRegularExpression("^[0-9]+\\.[0-9]+")));
    }
};

QTEST_MAIN(helpftest)
#include "helpf_test.moc"
