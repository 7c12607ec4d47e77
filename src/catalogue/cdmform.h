#pragma once

#include <array>
#include <string>

#include "catalogue/filmfields.h"
#include "shell/controls.h"
#include "store/gridrows.h"

namespace rentora {

// The controls of the catalogue screen `cdm` as its logic sees them, in their
// designed state: everything shown and empty, tab 1 selected.
struct cdmform {
    std::string caption = "光盘管理";
    int tab = 1;  // TabStrip1: 1 query, 2 add, 3 modify, 4 delete

    // Frame1, the detail panel.
    control Frame1{"", true, false, colour::inactiveborder};
    std::array<control, 9> txtinfo = filled(control{"", true, false, colour::menu});
    listcontrol Combo1 = list(colour::menu);         // the editable actor list
    listcontrol Combo2 = list(colour::menu);         // 影片类型
    listcontrol Combo3 = list(colour::menu);         // 影片格式
    listcontrol Combo4 = list(colour::scrollbar);    // 影片语言
    listcontrol lstinfo = list(colour::buttonface);  // the read-only actor list

    // The detail fields by what they hold; txtinfo(i) stays each one's control name.
    control& field(filmfield f) { return txtinfo[at(f)]; }
    const control& field(filmfield f) const { return txtinfo[at(f)]; }
    control& number() { return field(filmfield::number); }  // 影片编号
    const control& number() const { return field(filmfield::number); }
    control& title() { return field(filmfield::title); }  // 影片名称
    control& director() { return field(filmfield::director); }
    control& year() { return field(filmfield::year); }      // 发行年度
    control& length() { return field(filmfield::length); }  // 时间长度
    control& rent() { return field(filmfield::rent); }      // 出租价格
    control& price() { return field(filmfield::price); }    // 购买价格
    control& stock() { return field(filmfield::stock); }    // 影片总数
    control& intro() { return field(filmfield::intro); }    // 影片介绍

    // The search row: Labinfo(1), txtselect(0), comsel(0) and search(0) together.
    bool searchrow = true;
    control txtselect;
    listcontrol comsel = searchfields();

    // MSHFlexGrid1: lies behind Frame1, so it is not seen until a search hides the panel.
    control MSHFlexGrid1{"", false};
    gridrows grid;
    unsigned gridfills = 0;  // counts the fillings, so that a view knows when to reload
    // The grid's current cell and the row where its selection ends; row 0 is the header.
    int gridrow = 0;
    int gridcol = 0;
    int gridend = 0;

    bool searchfirst = false;  // the focus order starts with txtselect(0) and comsel(0)
    bool selectline = false;   // the edit line of Combo1 is to be wholly selected

    enum class menu { none, list, modimsf };
    menu popup = menu::none;  // the popup menu to open at the pointer

    // The grid's text at a row and column, with row 0 the header row.
    std::string gridcell(int row, int col) const;

private:
    static std::array<control, 9> filled(const control& c) {
        std::array<control, 9> a;
        a.fill(c);
        return a;
    }
    static listcontrol list(std::uint32_t back) {
        listcontrol l;
        l.back = back;
        return l;
    }
    static listcontrol searchfields();
};

}  // namespace rentora
