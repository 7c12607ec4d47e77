#pragma once

#include <memory>

#include "basicdata/setffform.h"
#include "shell/session.h"

namespace rentora {

class dblink;

// The basic-data screen `setff`: the genre, format and language lists and the
// two default prices. Edits stay on the screen until the commit writes them.
class setffdesk {
public:
    // The list tables, in the order of Combo1(0) to Combo1(2); each table's
    // one column is named like the table.
    static constexpr const char* tables[3] = {"影片类型", "影片格式", "影片语言"};

    explicit setffdesk(context& ctx);
    ~setffdesk();
    setffdesk(const setffdesk&) = delete;
    setffdesk& operator=(const setffdesk&) = delete;

    setffform& form() { return form_; }
    const setffform& form() const { return form_; }

    // Fills the lists and prices. When they cannot be read the screen does not
    // open, since a commit would then overwrite rows it never showed.
    void load();
    // A character typed into the edit line of Combo1(list): Enter adds the line.
    void combo1_keypress(int list, char32_t key);
    // An entry of Combo1(list) chosen; -1 for none.
    void combo1_click(int list, int entry);
    void del_click();  // the popup command "删除数据"
    // Writes everything in one transaction and closes. On a failure the
    // database keeps its rows and the user is asked whether to give up the
    // edits and close; otherwise the screen stays open with every edit.
    void qd_click();
    bool closed() const { return closed_; }
    int lastlist() const { return lastlist_; }

private:
    void save(dblink& l);
    dblink& link();

    context& ctx_;
    setffform form_;
    std::unique_ptr<dblink> link_;
    int lastlist_ = -1;
    bool closed_ = false;
};

}  // namespace rentora
