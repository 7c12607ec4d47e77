/*
 * Each data row gives one HOME and one XDG_DATA_HOME. The test puts them into the environment of
 * its own process, asks both QStandardPaths and userdatafolder() for the folder, puts the old
 * values back and only then compares. The rows hold no expected path, because Qt's answer is the
 * expected value.
 */
#include <QCoreApplication>
#include <QStandardPaths>
#include <QtTest>

#include "data/userfolder.h"

using namespace rentora;

// rentora-db has no Qt, yet must find the folder that Qt gives the program:
// both ways agree for every shape of the environment.
class datafoldertest : public QObject {
    Q_OBJECT

private slots:
    // Qt ends AppDataLocation with the application name, so the name has to be set before a row
    // asks for the folder. initTestCase runs once, ahead of the test functions.
    void initTestCase() { QCoreApplication::setApplicationName(appname); }

    void the_tool_and_the_program_agree_on_the_data_folder_data() {
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QByteArray>("xdg");  // "<unset>" leaves it out
        QTest::newRow("home only") << QByteArray("/home/店员") << QByteArray("<unset>");
        QTest::newRow("home with a slash at the end") << QByteArray("/home/x/") << QByteArray("<unset>");
        // Cleaned up, this path is /home/x/z; an answer that only glued the parts together would
        // differ from Qt's.
        QTest::newRow("home with doubled slashes and dots") << QByteArray("/home//x/./y/../z") << QByteArray("<unset>");
        QTest::newRow("empty home") << QByteArray("") << QByteArray("<unset>");
        QTest::newRow("empty data home") << QByteArray("/home/x") << QByteArray("");
        QTest::newRow("data home") << QByteArray("/home/x") << QByteArray("/srv/数据");
        QTest::newRow("data home with a slash at the end") << QByteArray("/home/x") << QByteArray("/srv/d/");
        QTest::newRow("relative data home") << QByteArray("/home/x") << QByteArray("rel/d");
    }

    void the_tool_and_the_program_agree_on_the_data_folder() {
        QFETCH(QByteArray, home);
        QFETCH(QByteArray, xdg);
        const QByteArray oldhome = qgetenv("HOME"), oldxdg = qgetenv("XDG_DATA_HOME");
        // qgetenv gives an empty array both for an unset variable and for an empty one, so whether
        // it was set is kept apart.
        const bool hadxdg = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        qputenv("HOME", home);
        if (xdg == "<unset>") {
            qunsetenv("XDG_DATA_HOME");
        } else {
            qputenv("XDG_DATA_HOME", xdg);
        }
        const QString qt = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        const QString plain = QString::fromStdString(userdatafolder().string());
        // Restored before the checks: a failing QCOMPARE returns at once, and later rows would
        // then start from this row's environment.
        qputenv("HOME", oldhome);
        if (hadxdg) {
            qputenv("XDG_DATA_HOME", oldxdg);
        } else {
            qunsetenv("XDG_DATA_HOME");
        }
        QCOMPARE(plain, qt);
        // Two answers that are equal but both empty would pass the comparison, so the ending is
        // checked too.
        QVERIFY(plain.endsWith("/Rentora"));
    }
};

QTEST_MAIN(datafoldertest)
#include "datafolder_test.moc"
