#include "ui/qtports.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

namespace rentora::ui {

// Any kind other than a question gets the information icon. The call returns once the box is
// closed.
void qtmsgport::show(const std::string& text, icon kind) {
    QMessageBox box(kind == icon::question ? QMessageBox::Question : QMessageBox::Information, apptitle,
                    QString::fromStdString(text), QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName("message");
    box.exec();
}

namespace {

// A question answered by a click only. A barcode scanner types into whatever
// has the keyboard, and Qt's message box takes a button's letter without Alt
// ("是(Y)" for a Y in a disc's code), Enter for its default button and Space
// for the one with the keyboard: here no key answers, no button takes the
// keyboard, and the window's close control says no.
class clickonly : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent* e) override { e->accept(); }
};

}  // namespace

bool qtmsgport::ask(const std::string& text) {
    clickonly box(QMessageBox::Question, apptitle, QString::fromStdString(text), QMessageBox::NoButton,
                  QApplication::activeWindow());
    box.setObjectName("question");
    QPushButton* yes = box.addButton(QString::fromUtf8("是"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QString::fromUtf8("否"), QMessageBox::NoRole);
    yes->setObjectName("yes");
    no->setObjectName("no");
    for (QPushButton* b : {yes, no}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

std::string qtclock::today() const { return QDate::currentDate().toString(Qt::ISODate).toStdString(); }

// Local time without a zone, such as 2026-12-25T09:05:00. The fixed width makes the texts sort in
// the order of the times they name.
std::string qtclock::moment() const {
    return QDateTime::currentDateTime().toString("yyyy-MM-ddTHH:mm:ss").toStdString();
}

std::string qtclock::shortdate(const std::string& iso) const {
    const QDate d = QDate::fromString(QString::fromStdString(iso), Qt::ISODate);
    // A text that is no date, such as "2026-02-30" or an empty one, comes back unchanged instead
    // of as a blank.
    if (!d.isValid()) return iso;
    return QLocale().toString(d, QLocale::ShortFormat).toStdString();
}

namespace {

// Qt's file list writes the dates of its fourth column in the machine's locale
// ("25 Dec 2026" on an English one), not in the program's: they are written
// again here in the program's.
class localdates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        // The index belongs to the proxy, so it is mapped back before the file model is asked.
        // Other roles and columns pass through untouched.
        if (role == Qt::DisplayRole && index.column() == 3 && files != nullptr) {
            return QLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }
};

}  // namespace

std::optional<std::string> qtfolders::pick(const std::string& title) {
    // Qt's own dialog, whose words and dates follow the program's Chinese; a
    // desktop's dialog would follow the machine's language.
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(title), QString("/"));
    dialog.setObjectName("folderpicker");
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // The dialog does not take ownership through this call; the proxy is freed because the dialog
    // is its parent.
    dialog.setProxyModel(new localdates(&dialog));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString dir = dialog.selectedFiles().constFirst();
    if (dir.isEmpty()) return std::nullopt;
    return dir.toStdString();
}

void qtticker::start(int interval_ms, std::function<void()> tick) {
    // Drops the previous tick first. Otherwise a second start would add its function to the old
    // one and both would run at each timeout.
    timer_.disconnect();
    QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(tick));
    timer_.start(interval_ms);
}

void qtticker::stop() { timer_.stop(); }

}  // namespace rentora::ui
