#pragma once

#include <QComboBox>

namespace rentora::ui {

// An editable combo box that, while locked, keeps both its text and its
// choice: no popup, no arrow keys, no wheel. Typed text never joins its list.
class lockedcombo : public QComboBox {
public:
    explicit lockedcombo(QWidget* parent = nullptr);
    void setlocked(bool locked) { locked_ = locked; }
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    bool locked_ = false;
};

}  // namespace rentora::ui
