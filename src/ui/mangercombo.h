#pragma once

#include <QComboBox>

namespace rentora::ui {

// An editable combo box of the administrator screen that, while locked, keeps
// both its text and its choice: no popup, no arrow keys, no wheel.
class mangercombo : public QComboBox {
public:
    explicit mangercombo(QWidget* parent = nullptr);
    void setlocked(bool locked) { locked_ = locked; }
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    bool locked_ = false;
};

}  // namespace rentora::ui
