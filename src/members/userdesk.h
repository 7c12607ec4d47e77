#pragma once

#include <memory>
#include <string>

#include "members/userform.h"
#include "shell/session.h"

namespace rentora {

class dberror;
class dblink;

// The operation the member screen was opened for; `none` for any other curop.
enum class usermode { none, add, modify, remove, lookup };
usermode usermodeof(const std::string& curop);

// The member screen `user`: registers, changes, deletes and looks up the rows
// of 客户. The mode comes from curop; every commit reads it again.
class userdesk {
public:
    explicit userdesk(context& ctx);
    ~userdesk();
    userdesk(const userdesk&) = delete;
    userdesk& operator=(const userdesk&) = delete;

    userform& form() { return form_; }
    const userform& form() const { return form_; }

    void load();          // the mode set-up, and the number suggestion in add mode
    void search_click();  // search(0)
    void qd_click();      // the commit for the mode
    // A character typed into Text1(index); false when the field refuses it.
    bool text1_keypress(int index, char32_t key);
    void label2_click();  // closes the screen, saving nothing
    bool closed() const { return closed_; }

private:
    enum class outcome { done, nameexists, numberexists, notfound };
    outcome add();
    outcome modify();
    outcome remove();
    void failed(const dberror& e);
    dblink& link();

    context& ctx_;
    userform form_;
    std::unique_ptr<dblink> link_;
    bool closed_ = false;
};

}  // namespace rentora
