/*
 * Runs the main window: a table gives each command its caption, mode text, screen and required
 * level, and the menu bar points into that table. A command passes through run(), which stops it
 * while the lock or login is shown, checks the level where the table asks for it, sets the shared
 * mode text and opens the screen through the opener. The field showing_ ties this together, since
 * it holds the screen currently shown and decides what may run or leave. Changing administrator
 * and quitting go through the cash-up first.
 */
#include "shell/mainwindesk.h"

#include <stdexcept>

#include "data/dberror.h"
#include "shell/access.h"
#include "shell/ports.h"
#include "shell/shiftsetting.h"
#include "store/dblink.h"
#include "store/store.h"

namespace rentora {

// Built once at the first call and never changed afterwards, so the pointers that info() and
// menubar() hand out stay valid until the program ends.
const std::vector<commandinfo>& commands() {
    static const std::vector<commandinfo> all = {
        {command::backup, "[ 备份数据库 ]", "", screen::backup, true},
        {command::restore, "[ 恢复数据库 ]", "", screen::restore, true},
        {command::autobackup, "[ 自动备份 ]", "", screen::autobackup, true},
        {command::setff, "[ 设置基本数据 ]", "", screen::setff, true},
        {command::quit, "[ 退出 ]", "", screen::about, false},
        {command::reports, "统计报表", "", screen::reports, true},
        {command::switchadmin, "切换管理员", "", screen::loadma, false},
        {command::shiftcashup, "交班对账", "", screen::cashup, true},
        {command::ownpassword, "修改密码", "", screen::ownpassword, false},
        {command::addcd, "[ 添加光盘 ]", "添加光盘", screen::cdm, false},
        {command::modicd, "[ 修改光盘 ]", "修改光盘", screen::cdm, false},
        {command::delcd, "[ 删除光盘 ]", "删除光盘", screen::cdm, false},
        {command::querycd, "[ 光盘查询 ]", "光盘查询", screen::cdm, false},
        {command::stocktake, "[ 盘点 ]", "", screen::stocktake, false},
        {command::addadmin, "[ 添加管理员 ]", "添加管理员", screen::manger, true},
        {command::modiadmin, "[ 修改管理员 ]", "修改管理员", screen::manger, true},
        {command::deladmin, "[ 删除管理员 ]", "删除管理员", screen::manger, true},
        {command::queryadmin, "[ 管理员查询 ]", "管理员查询", screen::manger, true},
        {command::addmember, "[ 添加新会员 ]", "添加新会员", screen::user, false},
        {command::modimember, "[ 修改会员 ]", "修改会员", screen::user, false},
        {command::delmember, "[ 删除会员 ]", "删除会员", screen::user, false},
        {command::querymember, "[ 查询会员 ]", "查询会员", screen::user, false},
        {command::intro, "[ 软件简介 ]", "", screen::helpf, false},
        {command::about, "[ 关于 ]", "", screen::about, false},
        {command::tbquery, "查询影片", "光盘查询", screen::cdm, false},
        {command::tbmember, "会员查询", "查询会员", screen::user, false},
        {command::tblock, "锁屏系统启动", "", screen::sp, false},
        {command::tbabout, "关于", "", screen::about, false},
        {command::pd, "判断是否为会员", "查询会员", screen::user, false},
    };
    return all;
}

// Searches the table from the top and throws for a command without a row, so a new value of the
// enum needs its row before anything runs it or puts it in a menu.
const commandinfo& info(command c) {
    for (const auto& i : commands()) {
        if (i.id == c) return i;
    }
    throw std::logic_error("unknown command");
}

const std::vector<menuentry>& menubar() {
    static const std::vector<menuentry> bar = [] {
        auto item = [](command c) { return &info(c); };
        return std::vector<menuentry>{
            {"||", {}},
            {"系统配置",
             {item(command::backup), item(command::restore), item(command::autobackup), nullptr, item(command::setff),
              item(command::reports), nullptr, item(command::switchadmin), item(command::ownpassword),
              item(command::shiftcashup), nullptr, item(command::quit)}},
            {"||", {}},
            {"光盘管理",
             {item(command::addcd), item(command::modicd), item(command::delcd), item(command::querycd), nullptr,
              item(command::stocktake)}},
            {"||", {}},
            {"操作员管理",
             {item(command::addadmin), item(command::modiadmin), item(command::deladmin), item(command::queryadmin)}},
            {"||", {}},
            {"客户管理",
             {item(command::addmember), item(command::modimember), item(command::delmember),
              item(command::querymember)}},
            {"||", {}},
            {"帮助", {item(command::intro), item(command::about)}},
            {"||", {}},
        };
    }();
    return bar;
}

mainwindesk::mainwindesk(context& ctx, openerport& opener) : ctx_(ctx), opener_(opener) {}

mainwindesk::~mainwindesk() = default;

// The link is made at the first use and then shared by later callers, so a reference to it holds
// as long as this object lives.
dblink& mainwindesk::link() {
    if (!link_) link_ = std::make_unique<dblink>(ctx_.db);
    return *link_;
}

// Needs the login to have filled curadmin, which is copied into the status text here. The mode
// matches tab_, which starts at 1, the sale tab.
void mainwindesk::loaded() {
    ctx_.shared.curop = "销售光盘";
    counter.Label1.text = "销售光盘";
    status = "当前的管理员：" + ctx_.shared.curadmin;
}

void mainwindesk::run(command c) {
    const commandinfo& what = info(c);
    // While the lock or the login is shown nothing of the main window runs:
    // neither a change of administrator nor anything else gets past them.
    if (showing_ == screen::sp || showing_ == screen::loadma) return;
    // Quitting and changing administrator are settled before the level check and do not use the
    // screen in their table rows: the `about` given for quit is never opened.
    if (c == command::quit) {
        if (!cashedup()) return;
        opener_.quit();
        return;
    }
    if (c == command::switchadmin) {
        switchadmin();
        return;
    }
    if (what.senior) {
        // The level is read at each command, so that a change on the
        // administrator screen takes effect at once.
        bool allowed = false;
        try {
            allowed = issenior(link(), ctx_.shared.adminrow);
        } catch (const dberror& e) {
            ctx_.msg.show(describe(e), icon::information);
            return;
        }
        if (!allowed) {
            ctx_.msg.show(norights, icon::information);
            return;
        }
    }
    // Comes after the level check because its row asks for a senior administrator. It flips the
    // setting and does not open the cash-up screen.
    if (c == command::shiftcashup) return togglecashup();
    // A command with an empty text keeps the mode already set: locking the screen from the rental
    // tab leaves curop at 出租光盘.
    if (*what.curop != '\0') ctx_.shared.curop = what.curop;
    open(what.opens);
}

namespace {

// Notes the screen shown for as long as it is shown.
class showscope {
public:
    // Puts back the earlier value, not an empty one, so a cash-up shown over another screen leaves
    // that screen noted when it closes. The destructor does this on an exception too; otherwise a
    // stale `sp` or `loadma` would block every later command.
    showscope(std::optional<screen>& slot, screen s) : slot_(slot), before_(slot) { slot_ = s; }
    ~showscope() { slot_ = before_; }
    showscope(const showscope&) = delete;
    showscope& operator=(const showscope&) = delete;

private:
    std::optional<screen>& slot_;
    std::optional<screen> before_;
};

}  // namespace

void mainwindesk::open(screen s) {
    showscope shown(showing_, s);
    opener_.open(s);
}

bool mainwindesk::cashupon() const { return cashup_enabled(ctx_.db.folder()); }

// With nobody logged in or the setting off there is nothing to record, and the answer is true
// without showing a screen.
bool mainwindesk::cashedup() {
    if (ctx_.shared.curadmin.empty() || !cashupon()) return true;
    showscope shown(showing_, screen::cashup);
    return opener_.cashup();
}

bool mainwindesk::leaving() {
    if (showing_ == screen::sp || showing_ == screen::loadma) return true;
    return cashedup();
}

// Saves the opposite of the setting as it stands now; a failed save returns early, so the closing
// message appears only for a change that was written.
void mainwindesk::togglecashup() {
    const bool on = !cashupon();
    try {
        set_cashup_enabled(ctx_.db.folder(), on);
    } catch (const std::exception& e) {
        ctx_.msg.show(std::string("无法保存设置：") + e.what(), icon::information);
        return;
    }
    ctx_.msg.show(on ? "交班对账已打开：切换管理员和退出之前，先清点本班的现金。" : "交班对账已关闭。",
                  icon::information);
}

// The cash-up has to come before curadmin is cleared, because cashedup() skips it for an empty
// name.
void mainwindesk::switchadmin() {
    // Cancelling the cash-up cancels the change of shift; what was sold stays.
    if (!cashedup()) return;
    // The next clerk starts from an empty counter, and nobody is logged in
    // until the login succeeds again.
    for (auto& field : counter.txtselect) field.text.clear();
    counter.clearfilm();
    ctx_.shared.curadmin.clear();
    ctx_.shared.adminrow = 0;
    status.clear();
    bool in = false;
    {
        // The inner block ends the note of the login screen before the code below goes on; while
        // it lasts, run() ignores every command.
        showscope shown(showing_, screen::loadma);
        in = opener_.relogin();
    }
    if (!in) {
        opener_.quit();
        return;
    }
    // Read again after the login, which has put the new name into curadmin.
    status = "当前的管理员：" + ctx_.shared.curadmin;
}

// Tabs count from 1 and the array from 0: tab 3 takes tabs[2], 归还光盘, and is the only one that
// shows Label2 and Text1. A number outside 1 to 3 changes nothing.
void mainwindesk::tabclick(int tab) {
    if (tab < 1 || tab > 3) return;
    tab_ = tab;
    counter.Label1.text = tabs[tab - 1];
    ctx_.shared.curop = tabs[tab - 1];
    counter.clearfilm();
    counter.Label2.visible = tab == 3;
    counter.Text1.visible = tab == 3;
    // The next disc is scanned into the film's field, wherever the keyboard was.
    counter.focus = 0;
}

// The link stays blue until the pointer reaches the surrounding frame, where xsgp_hover() turns it
// black again.
void mainwindesk::pd_hover() { counter.pdcolour = colour::blue; }

void mainwindesk::xsgp_hover() { counter.pdcolour = colour::black; }

}  // namespace rentora
