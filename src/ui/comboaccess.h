#pragma once

class QComboBox;

namespace rentora::ui {

// Makes screen readers announce a combo box by its accessible name, its
// label's text, and read its current text as its value. Qt's own combo box
// interface gives its current text as the name on this platform, so a person
// hears "动作" where "影片类型：" is meant. Installing twice does nothing.
void announcecombos();
// Marks a combo box of the program's as one to announce so; other combo
// boxes (those of Qt's own dialogs) keep Qt's interface.
void announce(QComboBox* combo);

}  // namespace rentora::ui
