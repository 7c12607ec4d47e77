#pragma once

// The controls of a view, found by their objectName as the widget tests name them.
#include <QString>
#include <QWidget>
#include <QtGlobal>

namespace rentora::testing {

// The control `name` of `parent`; a test whose view lacks it stops there.
template <class W = QWidget>
W* child(QWidget& parent, const QString& name) {
    auto* w = parent.findChild<W*>(name);
    if (w == nullptr) qFatal("no control %s", qPrintable(name));
    return w;
}

}  // namespace rentora::testing
