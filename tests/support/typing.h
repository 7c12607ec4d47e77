#pragma once

// Typing any text, Chinese included, into a widget the way a keyboard does:
// one key press per character. QTest::keyClicks only knows ASCII.
#include <QString>
#include <QtTest>

namespace rentora::testing {

inline void type(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 128 && c != '\r' && c != '\b') {
            QTest::keyClick(w, c.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

}  // namespace rentora::testing
