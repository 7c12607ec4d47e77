#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "shell/controls.h"
#include "shell/session.h"

namespace rentora {

class dblink;
class dberror;

// The administrator screen `manger`: adds, changes, deletes and looks up the
// accounts of 管理员. Its mode comes from `curop`.
class mangerdesk {
public:
    enum class mode { add, modify, remove, lookup, none };
    static mode modeof(const std::string& curop);

    // Turns a typed password into what is stored; by default an Argon2id hash
    // with the store's work factor.
    using hasher = std::function<std::string(const std::string&)>;

    // Opening the screen runs the mode set-up.
    explicit mangerdesk(context& ctx, hasher hash = {});
    ~mangerdesk();
    mangerdesk(const mangerdesk&) = delete;
    mangerdesk& operator=(const mangerdesk&) = delete;

    std::array<control, 1> txtselect;   // the name to look for, and the account modify and delete act on
    std::array<listcontrol, 1> comsel;  // the searched column, shown only
    std::array<control, 4> Text1;       // 0 name, 1 password, 3 unlock password; there is no 2
    listcontrol Combo1;                 // the level, chosen or typed freely
    control qd;                         // the commit, shown and hidden with its pictures Image1(0), Image2(0)
    control Label2{"      返回"};

    // The mode set-up, as when the screen loads.
    void load();
    void search_click();
    void qd_click();

private:
    enum class outcome { none, incomplete, duplicate, added, modified, deleted, lastsenior, denied, untypable };

    outcome add();
    // The fields as a commit would store them, or why the login could not
    // take one of them; untypable_ then says which field and why.
    bool typable(bool changing);
    outcome modify();
    outcome remove();
    dblink& link();
    // How many accounts have the senior level, counted up to two.
    int seniors(dblink& l);
    void fill();
    void clearfields();
    void failed(const dberror& e, bool writing);

    context& ctx_;
    hasher hash_;
    std::unique_ptr<dblink> link_;
    std::string untypable_;
};

}  // namespace rentora
