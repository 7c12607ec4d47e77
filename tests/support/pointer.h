#pragma once

// Moving the pointer over a view the way a person does before a click: over
// every control it passes, each one seeing the move.
#include <QWidget>
#include <QtTest>

namespace rentora::testing {

// Moves the pointer onto the centre of `w`.
inline void hover(QWidget* w) { QTest::mouseMove(w, w->rect().center()); }

// Moves the pointer over every visible control of `view` in turn, the view's
// own background last.
inline void sweep(QWidget& view) {
    for (QWidget* w : view.findChildren<QWidget*>()) {
        if (w->isVisible() && w->window() == view.window()) hover(w);
    }
    QTest::mouseMove(&view, QPoint(2, 2));
}

}  // namespace rentora::testing
