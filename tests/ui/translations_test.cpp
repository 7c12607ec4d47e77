#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include "ui/translations.h"

// The texts that Qt draws itself, after the start-up has installed its Chinese.
class translationstest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(rentora::ui::loadqtchinese(*QCoreApplication::instance())); }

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
