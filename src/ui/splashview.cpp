/*
 * Draws the splash screen and keeps it up until its logic says it is over. begin() hands the logic
 * two callbacks, and the closing one raises closing_, accepts the dialog and then calls the
 * caller's done. Until then keys are ignored and close events refused.
 */
#include "ui/splashview.h"

#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>

#include "ui/widgets.h"

namespace rentora::ui {

// own_ is declared before logic_, so it already exists when logic_ is given it for want of another
// timer.
splashview::splashview(QWidget* parent, tickport* timer)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Tool), logic_(timer != nullptr ? *timer : own_) {
    setObjectName("load");
    setAccessibleName("Rentora");
    setFixedSize(480, 300);
    auto* image = backdrop(":/splash.svg", size(), this);
    image->setObjectName("Image1");
    auto* head = new QLabel("Rentora", this);
    head->setObjectName("head");
    QFont f = head->font();
    f.setPointSize(34);
    f.setBold(true);
    f.setItalic(true);
    head->setFont(f);
    head->setStyleSheet("color: white;");
    head->setGeometry(28, 60, 300, 70);
    auto* label = new QLabel("For Windows98/Me/2000/XP", this);
    label->setObjectName("Label1");
    label->setStyleSheet("color: white;");
    label->setGeometry(32, 140, 280, 24);
    // Which release this is, on the About screen too.
    auto* version = new QLabel(QString::fromUtf8("版本 " RENTORA_VERSION), this);
    version->setObjectName("version");
    version->setStyleSheet("color: white;");
    version->setGeometry(32, 168, 280, 24);
}

void splashview::begin(std::function<void()> done, std::function<void()> prepare) {
    closing_ = false;
    logic_.start(
        [this, done = std::move(done)] {
            // Raised before accept(), so that closeEvent() no longer refuses; done runs last, with
            // the splash already hidden.
            closing_ = true;
            accept();
            if (done) done();
        },
        std::move(prepare));
}

void splashview::keyPressEvent(QKeyEvent* e) {
    // No key closes it early, Escape included.
    e->ignore();
}

void splashview::closeEvent(QCloseEvent* e) {
    if (!closing_) e->ignore();
}

}  // namespace rentora::ui
