#pragma once

// One counter PC with its own connection to the server, at its counter screen.
#include <string>

#include "counter/counter.h"
#include "counterpc.h"
#include "engine/server/serverengine.h"
#include "store/dblink.h"
#include "testdb.h"

namespace rentora::testing {

struct till : counterpc {
    counterform form;
    dblink link{db};
    counterdesk desk{ctx, form, link};

    explicit till(testdb& t) : counterpc(t) {}
    // The counter's button for `op` (销售光盘, 租借光盘, 归还光盘), as a clerk fills the screen.
    std::string click(const char* op, const char* film, const char* number, const char* customer = "张三") {
        form.Label1.text = op;
        form.txtselect = {control{film}, control{customer}};
        form.txtinfo[0].text = number;
        msg.clear();
        desk.label1_click();
        return msg.last();
    }
    std::string sell(const char* film, const char* number) { return click("销售光盘", film, number); }
    // The session the counter's next action will use, and its server process.
    pgsession& session() { return static_cast<serverengine&>(*db.connect()).session(); }
};

}  // namespace rentora::testing
