#pragma once

#include <array>

#include "shell/controls.h"

namespace rentora {

// The controls of the member screen `user` as its logic sees them.
struct userform {
    control txtselect;             // txtselect(0): the value to look for
    listcontrol comsel;            // comsel(0): the column the search compares
    std::array<control, 5> Text1;  // 客户号, 客户姓名, 电话, OICQ, Email
    control qd{"       确定"};     // the commit label; its pictures Image1(0), Image2(0) follow it
    control Label2{"      返回"};

    userform() {
        comsel.items = {"客户姓名", "客户号"};
        comsel.text = "客户姓名";
    }

    void clearfields() {
        for (auto& t : Text1) t.text.clear();
    }
};

}  // namespace rentora
