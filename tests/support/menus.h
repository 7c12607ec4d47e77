#pragma once

// A person's way through the menu bar and modal screens, for widget tests.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <functional>

namespace rentora::testing {

inline QAction* actionnamed(const QList<QAction*>& actions, const QString& text) {
    for (QAction* a : actions) {
        if (a->text() == text) return a;
    }
    return nullptr;
}

// Moves the pointer over `w` at `at` and clicks there. The events come as the
// window system's, so that a window a modal screen blocks does not get them.
inline void pointerclick(QWidget* w, QPoint at) {
    QWindow* window = w->window()->windowHandle();
    const QPoint there = w->mapTo(w->window(), at);
    QTest::mouseMove(window, there);
    QTest::mouseClick(window, Qt::LeftButton, {}, there);
}

// Moves the pointer to the menu `menu` of the window's menu bar and clicks it.
// The menu that opened, or nullptr when none did (a modal screen blocks it).
inline QMenu* openmenu(QMainWindow& window, const QString& menu) {
    QMenuBar* bar = window.menuBar();
    QAction* top = actionnamed(bar->actions(), menu);
    if (top == nullptr) return nullptr;
    pointerclick(bar, bar->actionGeometry(top).center());
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Opens `menu` and clicks its item `item`, as a person does. False when the
// menu did not open or has no such item. A modal screen that the item opens
// runs before this returns; answer it with whenmodal() beforehand.
inline bool choose(QMainWindow& window, const QString& menu, const QString& item) {
    QMenu* popup = openmenu(window, menu);
    if (popup == nullptr) return false;
    QAction* target = actionnamed(popup->actions(), item);
    if (target == nullptr) {
        popup->close();
        return false;
    }
    pointerclick(popup, popup->actionGeometry(target).center());
    return true;
}

// Runs `answer` once, as soon as a modal window whose objectName is `name` is
// the active one; the event loop of that window drives it.
inline void whenmodal(const QString& name, std::function<void(QWidget*)> answer) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, name, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal->objectName() != name) return;
        poll->stop();
        poll->deleteLater();
        answer(modal);
    });
    poll->start(0);
}

}  // namespace rentora::testing
