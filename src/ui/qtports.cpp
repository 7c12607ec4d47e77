#include "ui/qtports.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>

namespace rentora::ui {

void qtmsgport::show(const std::string& text, icon kind) {
    QMessageBox box(kind == icon::question ? QMessageBox::Question : QMessageBox::Information, apptitle,
                    QString::fromStdString(text), QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName("message");
    box.exec();
}

bool qtmsgport::ask(const std::string& text) {
    QMessageBox box(QMessageBox::Question, apptitle, QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setObjectName("question");
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::string qtclock::today() const { return QDate::currentDate().toString(Qt::ISODate).toStdString(); }

std::string qtclock::moment() const {
    return QDateTime::currentDateTime().toString("yyyy-MM-ddTHH:mm:ss").toStdString();
}

std::string qtclock::shortdate(const std::string& iso) const {
    const QDate d = QDate::fromString(QString::fromStdString(iso), Qt::ISODate);
    if (!d.isValid()) return iso;
    return QLocale().toString(d, QLocale::ShortFormat).toStdString();
}

std::optional<std::string> qtfolders::pick(const std::string& title) {
    const QString dir = QFileDialog::getExistingDirectory(QApplication::activeWindow(), QString::fromStdString(title),
                                                          QString("/"), QFileDialog::ShowDirsOnly);
    if (dir.isEmpty()) return std::nullopt;
    return dir.toStdString();
}

void qtticker::start(int interval_ms, std::function<void()> tick) {
    timer_.disconnect();
    QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(tick));
    timer_.start(interval_ms);
}

void qtticker::stop() { timer_.stop(); }

}  // namespace rentora::ui
