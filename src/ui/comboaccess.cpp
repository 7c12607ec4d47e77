#include "ui/comboaccess.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace rentora::ui {

namespace {

constexpr const char* announcedname = "rentoraAnnounced";

class namedcombo : public QAccessibleWidget {
public:
    explicit namedcombo(QComboBox* c) : QAccessibleWidget(c, QAccessible::ComboBox) {}
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }

    QString text(QAccessible::Text t) const override {
        const auto* c = static_cast<const QComboBox*>(widget());
        switch (t) {
            case QAccessible::Name:
                if (!c->accessibleName().isEmpty()) return c->accessibleName();
                break;
            case QAccessible::Value:
                return c->currentText();
            default:
                break;
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = static_cast<const QComboBox*>(widget())->isEditable();
        return s;
    }

    // The entries stay under the combo box, as under Qt's own interface: the
    // list first, then the edit line of an editable one.
    int childCount() const override { return combo()->isEditable() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override {
        if (index == 0) return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->isEditable()) return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr) return -1;
        if (child->object() == combo()->view()) return 0;
        if (combo()->isEditable() && child->object() == combo()->lineEdit()) return 1;
        return -1;
    }

    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << showMenuAction(); }

    void doAction(const QString& action) override {
        if (action == showMenuAction())
            static_cast<QComboBox*>(widget())->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }
};

// Only the combo boxes the program named: those of Qt's own dialogs keep
// Qt's interface, and the names it gives them.
QAccessibleInterface* combofactory(const QString&, QObject* o) {
    auto* c = qobject_cast<QComboBox*>(o);
    return c != nullptr && c->property(announcedname).toBool() ? new namedcombo(c) : nullptr;
}

}  // namespace

void announce(QComboBox* combo) {
    combo->setProperty(announcedname, true);
    announcecombos();
    // Qt may have made its own interface for the box already (making it
    // editable does): that one goes, and the next question makes ours.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(combo);
    if (made != nullptr && dynamic_cast<namedcombo*>(made) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

void announcecombos() {
    static const bool installed = [] {
        QAccessible::installFactory(combofactory);
        return true;
    }();
    (void)installed;
}

}  // namespace rentora::ui
