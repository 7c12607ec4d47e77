#pragma once

// A check for widget tests over a whole view.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QString>
#include <QWidget>

#include "ui/widgets.h"

namespace rentora::testing {

// Every control a person can act on has an objectName of its own and an
// accessible name; the edit line inside a combo box goes by its combo box.
inline QString namecheck(QWidget& view) {
    QMap<QString, int> names;
    for (QWidget* w : view.findChildren<QWidget*>()) {
        QWidget* owner = w->parentWidget();
        if (qobject_cast<QComboBox*>(owner) != nullptr) continue;
        const QString name = w->objectName();
        if (!name.isEmpty() && !name.startsWith("qt_")) {
            // The parts of a composite control are named within it.
            const bool part = owner != &view && qobject_cast<QLabel*>(owner) == nullptr &&
                              !owner->objectName().isEmpty() && !owner->objectName().startsWith("qt_");
            ++names[part ? owner->objectName() + "/" + name : name];
        }
        const bool actionable = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                                qobject_cast<QListWidget*>(w) || qobject_cast<QAbstractButton*>(w) ||
                                qobject_cast<rentora::ui::clicklabel*>(w);
        if (!actionable) continue;
        if (name.isEmpty()) return QString("unnamed ") + w->metaObject()->className();
        if (w->accessibleName().isEmpty()) return "no accessible name: " + name;
    }
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        if (it.value() != 1) return "name used twice: " + it.key();
    }
    return {};
}

}  // namespace rentora::testing
