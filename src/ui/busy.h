#pragma once

#include <QGuiApplication>

namespace rentora::ui {

// The wait cursor for as long as a handler that may take a while runs.
class busy {
public:
    busy() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~busy() { QGuiApplication::restoreOverrideCursor(); }
    busy(const busy&) = delete;
    busy& operator=(const busy&) = delete;
};

}  // namespace rentora::ui
