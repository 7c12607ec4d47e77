#pragma once

#include <array>
#include <optional>

#include "shell/controls.h"

namespace rentora {

// The counter's controls on the main window's frame `xsgp`, which the main window
// holds and the counter's logic (counter/) fills: so they live with the window.
struct counterform {
    std::array<control, 2> txtselect;  // film name, customer name
    std::array<control, 13> txtinfo;   // members 0, 1, 3 to 9 and 12 exist
    listcontrol lstinfo;               // the film's actors
    control Label2{"借盘时期：", false};
    control Text1{"", false};    // borrow date, shown on the return tab only
    control Label1{"销售光盘"};  // the action label; its caption picks the operation
    std::uint32_t pdcolour = colour::windowtext;
    // The txtselect member that a handler sends the keyboard to, so that the
    // next scan needs no click; the view moves the focus there and clears it.
    std::optional<int> focus;

    // The film's fields by what they hold; txtinfo(i) stays each one's control name.
    control& number() { return txtinfo[0]; }  // 影片编号
    const control& number() const { return txtinfo[0]; }
    control& title() { return txtinfo[1]; }  // 影片名称
    control& director() { return txtinfo[3]; }
    control& year() { return txtinfo[4]; }    // 发行年度
    control& length() { return txtinfo[5]; }  // 时间长度
    control& language() { return txtinfo[6]; }
    control& intro() { return txtinfo[7]; }  // 影片介绍
    control& genre() { return txtinfo[8]; }
    control& format() { return txtinfo[9]; }
    control& stock() { return txtinfo[12]; }  // 总数

    // The txtinfo members that exist, in the order the lookup fills them.
    static constexpr std::array<int, 10> filmfields = {0, 1, 3, 4, 5, 6, 8, 9, 7, 12};

    // Empties everything a lookup fills: the film fields, the date and the actors.
    void clearfilm() {
        for (int i : filmfields) txtinfo[i].text.clear();
        Text1.text.clear();
        lstinfo.items.clear();
        lstinfo.selected = -1;
    }
};

}  // namespace rentora
