/*
 * Moves the automatic backup's settings between the form and their stored place. Loading fills the
 * form, picking changes only its folder text, and saving checks the user's level and then the
 * fields, stopping at the first refusal with a message before anything is written.
 */
#include "autobackup/setup.h"

#include "autobackup/rules.h"

#include <stdexcept>

#include "data/dberror.h"
#include "shell/access.h"
#include "shell/ports.h"
#include "store/dblink.h"
#include "store/store.h"

namespace rentora {

autobackupsetupdesk::autobackupsetupdesk(context& ctx, autobackupform& form) : ctx_(ctx), form_(form) {}

void autobackupsetupdesk::load() {
    const auto s = read_backup_settings(ctx_.db.folder());
    form_.folder.text = s ? s->folder : "";
    form_.keep.text = std::to_string(s ? s->keep : backupsettings::defaultkeep);
    form_.atstart = s ? s->atstart : true;
    form_.atexit = s ? s->atexit : false;
}

void autobackupsetupdesk::pick() {
    auto picked = ctx_.folders.pick(title);
    if (picked && !picked->empty()) form_.folder.text = *picked;
}

bool autobackupsetupdesk::save() {
    const auto refuse = [&](const std::string& why) {
        ctx_.msg.show(why, icon::information);
        return false;
    };
    // The level as it stands now: the screen may have been open across a demotion.
    try {
        dblink l(ctx_.db);
        if (!issenior(l, ctx_.shared.adminrow)) return refuse(norights);
    } catch (const dberror& e) {
        // A level that cannot be read refuses the save as well.
        return refuse(describe(e));
    }
    backupsettings s;
    s.folder = form_.folder.text;
    s.atstart = form_.atstart;
    s.atexit = form_.atexit;
    // With an empty folder the setting is removed below, so the other fields need no check.
    if (!s.folder.empty()) {
        if (const std::string why = backup_folder_problem(s.folder, ctx_.db.folder()); !why.empty())
            return refuse(why + "！！！");
        if (!s.atstart && !s.atexit) return refuse("请选择何时自动备份：每天第一次启动、退出时，或两者！！！");
        // s.keep is filled by this call, and only when the text passes; the write below relies on
        // that.
        if (const std::string why = keep_problem(form_.keep.text, &s.keep); !why.empty()) return refuse(why + "！！！");
    }
    try {
        write_backup_settings(ctx_.db.folder(), s.folder.empty() ? std::nullopt : std::optional(s));
    } catch (const std::exception& e) {
        return refuse(std::string("设置没有保存：") + e.what() + "！！！");
    }
    return true;
}

}  // namespace rentora
