#pragma once

#include <QLabel>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "shell/controls.h"

class QComboBox;
class QFrame;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QWidget;

namespace rentora::ui {

// A label, or a picture, that acts as a button.
class clicklabel : public QLabel {
    Q_OBJECT
public:
    explicit clicklabel(const QString& text, QWidget* parent = nullptr);
    // A picture from the resources, scaled to `size`, with a short accessible name.
    static clicklabel* picture(const QString& resource, QSize size, const QString& name, QWidget* parent);

signals:
    void clicked();
    void hovered();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

QString qs(const std::string& s);
std::string ss(const QString& s);
QColor tocolour(std::uint32_t colour);

// Copies a control's logic state onto its widget, and the widget's text back.
void push(QLineEdit* w, const control& c);
void push(QPlainTextEdit* w, const control& c);
void push(QLabel* w, const control& c);
void push(QComboBox* w, const listcontrol& c);
void push(QListWidget* w, const listcontrol& c);
void setback(QWidget* w, std::uint32_t colour);
void pull(QLineEdit* w, control& c);
void pull(QPlainTextEdit* w, control& c);
void pull(QComboBox* w, listcontrol& c);

// Hands a field's text to the logic at every change, typed, pasted, picked from
// a list or put there by the program, so that the logic always holds what the
// screen shows and a redraw from it never takes back what a person typed.
// The field takes text of any length. The connection lives as long as
// `owner`, which must not outlive `c`.
void bind(QLineEdit* w, control& c, QObject* owner);
void bind(QPlainTextEdit* w, control& c, QObject* owner);
// The combo box's edit line; its list stays the logic's to fill.
void bind(QComboBox* w, control& c, QObject* owner);

// A line field takes text of any length: stored values are never cut.
void unlimited(QLineEdit* w);

// A password field that shows each character as "*".
void masked(QLineEdit* w);

// Names a widget for automation (its control name) and for screen readers.
void name(QWidget* w, const QString& control, const QString& accessible);

// Passes every character typed into `w`, by key or by input method, through
// `accept` first; a refused one never reaches the widget. Keys that type no
// character are left alone.
void filterkeys(QWidget* w, std::function<bool(char32_t)> accept);

// Calls `enter` when Enter is typed into `w`; with `consume` the key stops there.
void onenter(QWidget* w, std::function<void()> enter, bool consume = true);

// A sunken horizontal line, as a frame one line high.
QFrame* hline(const QString& control, QRect where, QWidget* parent);

// A picture of the resources, drawn as the background of a fixed area.
QLabel* backdrop(const QString& resource, QSize size, QWidget* parent);

}  // namespace rentora::ui
