#pragma once

#include <QWidget>

class QLineEdit;
class QListWidget;

namespace rentora::ui {

// A simple combo box: an edit line above a list that is always shown.
class setffcombo : public QWidget {
public:
    setffcombo(const QString& control, const QString& accessible, QWidget* parent = nullptr);
    QLineEdit* edit() const { return edit_; }
    QListWidget* list() const { return list_; }

private:
    QLineEdit* edit_;
    QListWidget* list_;
};

}  // namespace rentora::ui
