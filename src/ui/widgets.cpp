/*
 * Carries state between the program's plain control records and the Qt widgets that show them, and
 * supplies small widgets and key filters for the screens. The push overloads write a record onto
 * its widget, while bind connects the widget's change signal so that edits flow back into the
 * record. Both directions can meet on one record, so the combo box push blocks signals while it
 * refills. Key handling runs in event filter objects owned by the widget they watch.
 */
#include "ui/widgets.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <limits>

#include "ui/comboaccess.h"

namespace rentora::ui {

// Mouse tracking delivers move events with no button held, which hovered() depends on. TabFocus
// lets Tab reach the label while a click leaves the focus where it was.
clicklabel::clicklabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(text.trimmed());
}

clicklabel* clicklabel::picture(const QString& resource, QSize size, const QString& name, QWidget* parent) {
    auto* l = new clicklabel(QString(), parent);
    l->setPixmap(QIcon(resource).pixmap(size));
    l->setFixedSize(size);
    l->setAccessibleName(name);
    // A picture answers the pointer only: no key starts what it starts.
    l->setFocusPolicy(Qt::NoFocus);
    return l;
}

// Qt sends the release to the widget that got the press, so dragging off before letting go fails
// the rect() test and cancels the click.
void clicklabel::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

void clicklabel::mouseMoveEvent(QMouseEvent* e) {
    emit hovered();
    QLabel::mouseMoveEvent(e);
}

void clicklabel::keyPressEvent(QKeyEvent* e) {
    // Keyboard users reach a label button with Tab and press it with Space.
    if (e->key() == Qt::Key_Space) {
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(e);
}

QString qs(const std::string& s) { return QString::fromStdString(s); }
std::string ss(const QString& s) { return s.toStdString(); }

// Named system colours come from the current palette and so follow the desktop theme. Other values
// hold red in the lowest byte: 0x00ff8040 gives red 64, green 128, blue 255, and higher bits are
// dropped.
QColor tocolour(std::uint32_t c) {
    const QPalette p = QApplication::palette();
    switch (c) {
        case colour::scrollbar:
            return p.color(QPalette::Mid);
        case colour::menu:
            return p.color(QPalette::Window).darker(104);
        case colour::window:
            return p.color(QPalette::Base);
        case colour::windowtext:
            return p.color(QPalette::WindowText);
        case colour::inactiveborder:
            return p.color(QPalette::Midlight);
        case colour::buttonface:
            return p.color(QPalette::Button);
        case colour::tooltip:
            return p.color(QPalette::ToolTipBase);
        default:
            break;
    }
    return QColor(static_cast<int>(c & 0xff), static_cast<int>((c >> 8) & 0xff), static_cast<int>((c >> 16) & 0xff));
}

void setback(QWidget* w, std::uint32_t c) {
    // Starting from the widget's own palette keeps its other colour roles as they were.
    QPalette p = w->palette();
    p.setColor(QPalette::Base, tocolour(c));
    p.setColor(QPalette::Button, tocolour(c));
    w->setPalette(p);
}

void push(QLineEdit* w, const control& c) {
    // setText moves the cursor to the end and clears the undo history even for equal text, so a
    // redraw during typing must skip it.
    if (w->text() != qs(c.text)) w->setText(qs(c.text));
    w->setVisible(c.visible);
    w->setReadOnly(c.locked);
    setback(w, c.back);
}

void push(QPlainTextEdit* w, const control& c) {
    if (w->toPlainText() != qs(c.text)) w->setPlainText(qs(c.text));
    w->setVisible(c.visible);
    w->setReadOnly(c.locked);
    setback(w, c.back);
}

void push(QLabel* w, const control& c) {
    w->setText(qs(c.text));
    w->setVisible(c.visible);
}

void push(QComboBox* w, const listcontrol& c) {
    QStringList items;
    for (const auto& i : c.items) items << qs(i);
    QStringList now;
    for (int i = 0; i < w->count(); ++i) now << w->itemText(i);
    if (now != items) {
        // Filling the list moves the edit line; the logic's text is put back below.
        const QSignalBlocker block(w);
        // With bind in place, clear() would otherwise send an empty text into the very record c
        // refers to, before the text is put back from it. lineEdit() is null for a combo box that
        // cannot be edited, which QSignalBlocker accepts.
        const QSignalBlocker blockline(w->lineEdit());
        w->clear();
        w->addItems(items);
    }
    if (w->isEditable()) {
        if (w->currentText() != qs(c.text)) w->setEditText(qs(c.text));
        if (w->lineEdit()) w->lineEdit()->setReadOnly(c.locked);
    }
    w->setVisible(c.visible);
    setback(w, c.back);
}

void push(QListWidget* w, const listcontrol& c) {
    QStringList items;
    for (const auto& i : c.items) items << qs(i);
    QStringList now;
    for (int i = 0; i < w->count(); ++i) now << w->item(i)->text();
    // Refilling drops the selection, so an unchanged list is left alone.
    if (now != items) {
        const QSignalBlocker block(w);
        w->clear();
        w->addItems(items);
    }
    w->setVisible(c.visible);
    setback(w, c.back);
}

void pull(QLineEdit* w, control& c) { c.text = ss(w->text()); }
void pull(QPlainTextEdit* w, control& c) { c.text = ss(w->toPlainText()); }
void pull(QComboBox* w, listcontrol& c) {
    c.text = ss(w->currentText());
    c.items.clear();
    for (int i = 0; i < w->count(); ++i) c.items.push_back(ss(w->itemText(i)));
}

void unlimited(QLineEdit* w) { w->setMaxLength(std::numeric_limits<int>::max()); }

// Nothing is copied at the time of the call: text already in the field reaches c at the next
// change. Without the lifted limit a QLineEdit cuts at 32767 characters.
void bind(QLineEdit* w, control& c, QObject* owner) {
    unlimited(w);
    QObject::connect(w, &QLineEdit::textChanged, owner, [&c](const QString& t) { c.text = ss(t); });
}

void bind(QPlainTextEdit* w, control& c, QObject* owner) {
    QObject::connect(w, &QPlainTextEdit::textChanged, owner, [w, &c] { c.text = ss(w->toPlainText()); });
}

void bind(QComboBox* w, control& c, QObject* owner) {
    if (w->lineEdit() != nullptr) {
        bind(w->lineEdit(), c, owner);
        return;
    }
    QObject::connect(w, &QComboBox::currentTextChanged, owner, [&c](const QString& t) { c.text = ss(t); });
}

void masked(QLineEdit* w) {
    w->setEchoMode(QLineEdit::Password);
    w->setStyleSheet("lineedit-password-character: 42;");
}

void name(QWidget* w, const QString& control, const QString& accessible) {
    w->setObjectName(control);
    w->setAccessibleName(accessible.trimmed());
    if (auto* combo = qobject_cast<QComboBox*>(w)) announce(combo);
}

namespace {

class eventfilter : public QObject {
public:
    eventfilter(QObject* parent, std::function<bool(QEvent*)> handle) : QObject(parent), handle_(std::move(handle)) {}
    bool eventFilter(QObject*, QEvent* e) override { return handle_(e); }

private:
    std::function<bool(QEvent*)> handle_;
};

// The character a key press types, or 0 for keys that type none.
char32_t typed(QKeyEvent* e) {
    // Backspace, Enter and Escape come back as 8, 13 and 27, so a rule given to filterkeys must
    // accept these codes for the keys to work. Delete is listed under 0 because its event may
    // carry text.
    switch (e->key()) {
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Escape:
            return 27;
        case Qt::Key_Delete:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return 0;
        default:
            break;
    }
    const QString t = e->text();
    if (t.isEmpty()) return 0;
    return t.toUcs4().value(0);
}

QWidget* target(QWidget* w) {
    // The line edit inside an editable combo box receives the typing, so a filter on the combo box
    // itself would miss it.
    if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit()) return combo->lineEdit();
    return w;
}

}  // namespace

void filterkeys(QWidget* w, std::function<bool(char32_t)> accept) {
    QWidget* t = target(w);
    t->installEventFilter(new eventfilter(t, [accept = std::move(accept)](QEvent* e) {
        if (e->type() == QEvent::KeyPress) {
            const char32_t k = typed(static_cast<QKeyEvent*>(e));
            // With a digits-only rule, "a" gives 97, is refused and returns true, which stops the
            // event; the Left key gives 0 and passes without the rule being asked.
            return k != 0 && !accept(k);
        }
        if (e->type() == QEvent::InputMethod) {
            // Text from an input method (how Chinese is typed) is typed characters
            // as well: each one meets the rule, and the first refused one
            // discards the whole input.
            for (char32_t k : static_cast<QInputMethodEvent*>(e)->commitString().toUcs4()) {
                // Only committed text is checked; an event that just updates the composition has
                // an empty commit string and passes.
                if (!accept(k)) return true;
            }
        }
        return false;
    }));
}

void onenter(QWidget* w, std::function<void()> enter, bool consume) {
    QWidget* t = target(w);
    // Qt runs the filter installed last first. If onenter is called after filterkeys on the same
    // widget, it sees Enter first, and a consumed key does not reach the character rule.
    t->installEventFilter(new eventfilter(t, [enter = std::move(enter), consume](QEvent* e) {
        if (e->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        enter();
        return consume;
    }));
}

QFrame* hline(const QString& control, QRect where, QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setObjectName(control);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    f->setGeometry(where);
    return f;
}

QLabel* backdrop(const QString& resource, QSize size, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setPixmap(QIcon(resource).pixmap(size));
    l->setFixedSize(size);
    // QIcon may return a pixmap smaller than requested, so the label stretches it to fill the
    // fixed size.
    l->setScaledContents(true);
    return l;
}

}  // namespace rentora::ui
