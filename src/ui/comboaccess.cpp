#include "ui/comboaccess.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace rentora::ui {

namespace {

class namedcombo : public QAccessibleWidget {
public:
    explicit namedcombo(QComboBox* c) : QAccessibleWidget(c, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        const auto* c = static_cast<const QComboBox*>(widget());
        switch (t) {
            case QAccessible::Name:
                if (!c->accessibleName().isEmpty()) return c->accessibleName();
                break;
            case QAccessible::Value: return c->currentText();
            default: break;
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = static_cast<const QComboBox*>(widget())->isEditable();
        return s;
    }

    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << showMenuAction(); }

    void doAction(const QString& action) override {
        if (action == showMenuAction()) static_cast<QComboBox*>(widget())->showPopup();
        else QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* combofactory(const QString&, QObject* o) {
    auto* c = qobject_cast<QComboBox*>(o);
    return c != nullptr && c->isWidgetType() ? new namedcombo(c) : nullptr;
}

}  // namespace

void announcecombos() {
    static const bool installed = [] {
        QAccessible::installFactory(combofactory);
        return true;
    }();
    (void)installed;
}

}  // namespace rentora::ui
