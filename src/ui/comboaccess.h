#pragma once

namespace rentora::ui {

// Makes screen readers announce a combo box by its accessible name, its
// label's text, and read its current text as its value. Qt's own combo box
// interface gives its current text as the name on this platform, so a person
// hears "动作" where "影片类型：" is meant. Installing twice does nothing.
void announcecombos();

}  // namespace rentora::ui
