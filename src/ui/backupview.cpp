#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <memory>

#include "shell/backup.h"
#include "ui/busy.h"
#include "ui/screens.h"

namespace rentora::ui {

namespace {

// The copy's progress in a dialog with a cancel button, made once the copy
// begins (after the folder picker). The copy runs beside the event loop and
// tells its progress every few milliseconds; each time the event loop is
// given its turn, so that the windows are redrawn and the cancel is seen.
class copydialog {
public:
    copydialog(QWidget* parent, QString text) : parent_(parent), text_(std::move(text)) {}
    copydialog(const copydialog&) = delete;
    copydialog& operator=(const copydialog&) = delete;

    copyprogress callback() {
        return [this](std::uint64_t done, std::uint64_t total) {
            if (!dialog_) begin();
            if (since_.elapsed() >= 8) {
                since_.restart();
                // Work of no known size (the check of the copy) shows as a busy bar.
                dialog_->setMaximum(total == 0 ? 0 : 1000);
                dialog_->setValue(total == 0 ? 0 : static_cast<int>(done * 1000 / total));
                // Until the dialog shows and takes the input, input waits for the copy's end.
                QApplication::processEvents(dialog_->isVisible() ? QEventLoop::AllEvents
                                                                 : QEventLoop::ExcludeUserInputEvents);
            }
            return !dialog_->wasCanceled();
        };
    }

private:
    void begin() {
        // The wait cursor until the dialog (or a message) shows.
        cursor_ = std::make_unique<busy>();
        dialog_ = std::make_unique<QProgressDialog>(text_, "取消", 0, 1000, parent_);
        dialog_->setObjectName("copyprogress");
        dialog_->setWindowTitle("Rentora");
        dialog_->setAccessibleName(text_);
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setMinimumDuration(300);  // a quick copy shows no dialog
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        dialog_->setValue(0);
        since_.start();
    }

    QWidget* parent_;
    QString text_;
    std::unique_ptr<busy> cursor_;
    std::unique_ptr<QProgressDialog> dialog_;
    QElapsedTimer since_;
};

}  // namespace

// The folder picker and the messages go through the context's ports.
void run_backup(QWidget* parent, context& ctx) {
    copydialog progress(parent, "正在备份数据库……");
    dbcopy(ctx).backup(progress.callback());
}

void run_restore(QWidget* parent, context& ctx) {
    copydialog progress(parent, "正在恢复数据库……");
    dbcopy(ctx).restore(progress.callback());
}

}  // namespace rentora::ui
