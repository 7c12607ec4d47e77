#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/counterform.h"
#include "shell/session.h"

namespace rentora {

class dblink;

// The screens and actions that the main window opens.
enum class screen {
    cdm,
    user,
    manger,
    setff,
    sp,
    helpf,
    about,
    backup,
    restore,
    reports,
    loadma,
    ownpassword,
    autobackup,
    stocktake,
    cashup
};

// Shows a screen modally, or ends the program; the view implements it.
class openerport {
public:
    virtual ~openerport() = default;
    virtual void open(screen s) = 0;
    virtual void quit() = 0;
    // Closes every screen still open and shows the login again; true once
    // someone has logged in there, false when the login was left by its exit.
    virtual bool relogin() = 0;
    // The cash-up of the leaving account; true once it is recorded, false
    // when the account cancels it (and with it the change of shift).
    virtual bool cashup() { return true; }
};

// Every command of the menus, the toolbar and the counter's link.
enum class command {
    backup,
    restore,
    autobackup,
    setff,
    quit,
    reports,
    switchadmin,
    shiftcashup,
    ownpassword,
    addcd,
    modicd,
    delcd,
    querycd,
    stocktake,
    addadmin,
    modiadmin,
    deladmin,
    queryadmin,
    addmember,
    modimember,
    delmember,
    querymember,
    intro,
    about,
    tbquery,
    tbmember,
    tblock,
    tbabout,
    pd,
};

struct commandinfo {
    command id;
    const char* caption;  // as the menu or the toolbar shows it
    const char* curop;    // set before the screen opens; empty when the command sets none
    screen opens;
    bool senior;  // only a senior administrator may run it
};

// All commands, menu items first in menu order, then the toolbar, then `pd`.
const std::vector<commandinfo>& commands();
const commandinfo& info(command c);

// The menu bar: top-level captions ("||" entries have no items) and the items
// of each menu, with nullptr standing for a separator.
struct menuentry {
    const char* caption;
    std::vector<const commandinfo*> items;
};
const std::vector<menuentry>& menubar();

// The logic of the main window `main`.
class mainwindesk {
public:
    mainwindesk(context& ctx, openerport& opener);
    ~mainwindesk();

    counterform counter;
    std::string status;  // panel 1 of the status bar

    // Once, after the login: the counter starts in sale mode.
    void loaded();
    // A menu item, a toolbar button or the counter's link.
    void run(command c);
    // A selection on TabStrip1 (tabs 1 to 3).
    void tabclick(int tab);
    int tab() const { return tab_; }
    // The pointer over `pd`, and over its frame `xsgp`.
    void pd_hover();
    void xsgp_hover();

    static constexpr const char* tabs[3] = {"销售光盘", "出租光盘", "归还光盘"};

    dblink& link();
    context& ctx() { return ctx_; }
    // The screen shown modally right now, if any.
    std::optional<screen> showing() const { return showing_; }
    // The close control: true when the program may end (the cash-up, if
    // one is set, recorded).
    bool leaving();
    // The setting [shift] cashup of the program's folder.
    bool cashupon() const;

private:
    void open(screen s);
    void switchadmin();
    // Before the account leaves (a change of shift, the exit): its cash-up
    // when the setting asks for one; false when it was cancelled.
    bool cashedup();
    void togglecashup();

    context& ctx_;
    openerport& opener_;
    std::unique_ptr<dblink> link_;
    int tab_ = 1;
    std::optional<screen> showing_;
};

}  // namespace rentora
