#pragma once

class QLineEdit;
class QWidget;

namespace rentora::ui {

class clicklabel;
class lockedcombo;

// The search row along the top of the member and administrator screens:
// "查询信息：", the value txtselect(0), the column comsel(0) and the picture search(0).
struct searchrow {
    QLineEdit* txtselect;
    lockedcombo* comsel;
    clicklabel* search;
};

searchrow addsearchrow(QWidget* parent);

}  // namespace rentora::ui
