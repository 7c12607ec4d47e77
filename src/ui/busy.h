#pragma once

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace rentora::ui {

// The wait cursor for as long as a handler that may take a while runs. A
// window the handler opens meanwhile (a message) gets the usual cursor back.
class busy : public QObject {
public:
    busy() {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        qApp->installEventFilter(this);
    }
    ~busy() override {
        qApp->removeEventFilter(this);
        release();
    }
    busy(const busy&) = delete;
    busy& operator=(const busy&) = delete;

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            release();
        }
        return false;
    }

private:
    void release() {
        if (!on_) return;
        on_ = false;
        QGuiApplication::restoreOverrideCursor();
    }
    bool on_ = true;
};

}  // namespace rentora::ui
