#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include "ui/qtports.h"
#include "ui/translations.h"

// The texts that Qt draws itself, after the start-up has made the program's
// locale Chinese and installed Qt's Chinese. The suite runs under the C locale,
// so what follows the machine's locale would read in English here.
class translationstest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(rentora::ui::usechinese(*QCoreApplication::instance())); }

    void dates_and_numbers_follow_chinese_whatever_the_machine() {
        const QLocale chinese(QLocale::Chinese, QLocale::China);
        QCOMPARE(QLocale().language(), QLocale::Chinese);
        QCOMPARE(QLocale().territory(), QLocale::China);
        // The borrow date on the counter, in the platform's short form.
        QCOMPARE(QString::fromStdString(rentora::ui::qtclock().shortdate("2026-12-05")),
                 chinese.toString(QDate(2026, 12, 5), QLocale::ShortFormat));
        QCOMPARE(QLocale().toString(QDate(2026, 12, 5), "MMM"), QString::fromUtf8("12月"));
    }

    void the_folder_pickers_list_reads_in_chinese() {
        QTemporaryDir top;
        QVERIFY(QDir(top.path()).mkdir("backup"));
        QFileSystemModel model;
        const QModelIndex root = model.setRootPath(top.path());
        QTRY_COMPARE(model.rowCount(root), 1);
        const QModelIndex folder = model.index(0, 0, root);
        QCOMPARE(model.data(folder.siblingAtColumn(2)).toString(), QString::fromUtf8("文件夹"));
    }

    void message_box_buttons_read_in_chinese() {
        QMessageBox box(QMessageBox::Question, "Rentora", "?",
                        QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
        const std::pair<QMessageBox::StandardButton, const char*> expected[] = {
            {QMessageBox::Ok, "确定"}, {QMessageBox::Cancel, "取消"}, {QMessageBox::Yes, "是"}, {QMessageBox::No, "否"}};
        for (const auto& [button, text] : expected) {
            const QString shown = box.button(button)->text().remove('&');
            QVERIFY2(shown.startsWith(QString::fromUtf8(text)), qPrintable(shown));
        }
    }

    void a_fields_context_menu_reads_in_chinese() {
        QLineEdit edit;
        edit.setText("x");
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        for (QAction* a : menu->actions()) {
            if (!a->isSeparator()) texts << a->text();
        }
        QVERIFY(!texts.isEmpty());
        for (const QString& t : texts) {
            // No Latin word is left; accelerator letters in brackets are.
            const QString bare = QString(t).remove(QRegularExpression("\\(&?.\\)|&|\\t.*"));
            QVERIFY2(!bare.contains(QRegularExpression("[A-Za-z]{2,}")), qPrintable(t));
        }
    }
};

QTEST_MAIN(translationstest)
#include "translations_test.moc"
