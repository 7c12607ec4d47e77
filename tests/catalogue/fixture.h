#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/cdmdesk.h"
#include "store/dblink.h"
#include "testdb.h"

namespace rentora::testing {

// A small shop for the catalogue: three films, basic-data lists with a null
// row, and default prices 30 (purchase) and 5 (rental).
inline void stockshop(testdb& t) {
    t.addfilm("F1", "英雄", 5, {"乙", "甲"});
    t.addfilm("F2", "Matrix", 0, {"Keanu"});
    t.addfilm("F3", "Alien", 3);
    t.exec("update 影片资料 set 导演 = 'Scott', 影片语言 = '英语', 时间长度 = 117 where 影片编号 = 'F3'");
    t.exec("insert into 影片类型 (影片类型) values ('动作'), ('喜剧'), (null)");
    t.exec("insert into 影片格式 (影片格式) values ('DVD')");
    t.exec("insert into 影片语言 (影片语言) values ('国语'), ('英语')");
    t.exec("update 自定义 set 购买价格 = 30, 出租价格 = 5");
}

struct catalogue : ::testing::Test {
    testdb t;
    void SetUp() override { stockshop(t); }

    // The screen opened as the main window opens it, in the mode `op`.
    std::unique_ptr<cdmdesk> open(const std::string& op) {
        t.shared.curop = op;
        auto s = std::make_unique<cdmdesk>(t.ctx());
        s->load();
        return s;
    }

    static std::vector<std::string> fields(const cdmdesk& s) {
        std::vector<std::string> out;
        for (const auto& c : s.form.txtinfo) out.push_back(c.text);
        out.push_back(s.form.Combo2.text);
        out.push_back(s.form.Combo3.text);
        out.push_back(s.form.Combo4.text);
        return out;
    }

    static void search(cdmdesk& s, const std::string& field, const std::string& value) {
        s.form.comsel.text = field;
        s.form.txtselect.text = value;
        s.search_click();
    }
};

// 英雄 as the fields show it.
inline const std::vector<std::string> hero = {"F1", "英雄", "导演甲", "2001", "90",  "5",
                                              "30", "5",    "介绍",   "动作", "DVD", "国语"};

}  // namespace rentora::testing
