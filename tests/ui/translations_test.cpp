#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeView>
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

    // The picker the backup and the restore open: its list writes a folder's date
    // as the program's locale does. What is seen is kept and the dialog closed
    // in any case; the assertions follow once it is gone.
    void the_folder_pickers_dates_read_in_chinese() {
        QString shown, wanted;
        bool open = false;
        int waited = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                if (++waited > 100) poll.stop();
                return;
            }
            open = true;
            auto* list = dialog->findChild<QTreeView*>("treeView");
            const QModelIndex root = list != nullptr ? list->rootIndex() : QModelIndex();
            if (list != nullptr && list->model()->rowCount(root) > 0) {
                const QModelIndex first = list->model()->index(0, 3, root);
                shown = first.data().toString();
                const QString path = first.siblingAtColumn(0).data(QFileSystemModel::FilePathRole).toString();
                wanted = QLocale(QLocale::Chinese, QLocale::China)
                             .toString(QFileInfo(path).lastModified(), QLocale::ShortFormat);
            }
            if (!shown.isEmpty() || ++waited > 100) {
                poll.stop();
                dialog->reject();
            }
        });
        poll.start(50);
        rentora::ui::qtfolders folders;
        QVERIFY(!folders.pick("选择文件夹").has_value());
        QVERIFY2(open, "no folder picker was shown");
        QVERIFY2(!shown.isEmpty(), "the picker listed no folder of /");
        QCOMPARE(shown, wanted);
    }

    void message_box_buttons_read_in_chinese() {
        QMessageBox box(QMessageBox::Question, "Rentora", "?",
                        QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
        const std::pair<QMessageBox::StandardButton, const char*> expected[] = {{QMessageBox::Ok, "确定"},
                                                                                {QMessageBox::Cancel, "取消"},
                                                                                {QMessageBox::Yes, "是"},
                                                                                {QMessageBox::No, "否"}};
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
