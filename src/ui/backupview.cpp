#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <memory>

#include "shell/backup.h"
#include "ui/screens.h"

namespace rentora::ui {

namespace {

// The copy's progress in a dialog with a cancel button, made once the copy
// begins (after the folder picker). The copy runs in the handler; between its
// steps the event loop is given its turn, at most every few milliseconds, so
// that the windows are redrawn and the cancel is seen.
class copydialog {
public:
    copydialog(QWidget* parent, QString text) : parent_(parent), text_(std::move(text)) {}
    ~copydialog() {
        if (dialog_) QGuiApplication::restoreOverrideCursor();
    }
    copydialog(const copydialog&) = delete;
    copydialog& operator=(const copydialog&) = delete;

    copyprogress callback() {
        return [this](std::uint64_t done, std::uint64_t total) {
            if (!dialog_) begin();
            if (since_.elapsed() >= 8) {
                since_.restart();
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
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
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
    std::unique_ptr<QProgressDialog> dialog_;
    QElapsedTimer since_;
};

}  // namespace

// The folder picker and the messages go through the context's ports.
void run_backup(QWidget* parent, context& ctx) {
    dbcopy copy(ctx);
    copydialog progress(parent, "正在备份数据库……");
    copy.onprogress(progress.callback());
    copy.backup();
}

void run_restore(QWidget* parent, context& ctx) {
    dbcopy copy(ctx);
    copydialog progress(parent, "正在恢复数据库……");
    copy.onprogress(progress.callback());
    copy.restore();
}

}  // namespace rentora::ui
