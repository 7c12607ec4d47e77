/*
 * Fills the backup form from the stored settings and writes it back after checking it. The first
 * check that fails shows its message and ends the save, with the stored settings unchanged. An
 * empty folder field means no automatic backup: the other fields are then not checked, and the
 * setting is cleared.
 */
#include "autobackup/setup.h"

#include <filesystem>
#include <stdexcept>

#include "data/dberror.h"
#include "data/dblink.h"
#include "data/store.h"
#include "shell/access.h"
#include "shell/ports.h"

namespace rentora {

namespace fs = std::filesystem;

autobackupsetup::autobackupsetup(context& ctx, autobackupform& form) : ctx_(ctx), form_(form) {}

void autobackupsetup::load() {
    const auto s = read_backup_settings(ctx_.db.folder());
    // With nothing stored the form offers an empty folder, the default number of copies, and a
    // backup at the start but not at the exit.
    form_.folder.text = s ? s->folder : "";
    form_.keep.text = std::to_string(s ? s->keep : backupsettings::defaultkeep);
    form_.atstart = s ? s->atstart : true;
    form_.atexit = s ? s->atexit : false;
}

void autobackupsetup::pick() {
    auto picked = ctx_.folders.pick(title);
    // Closing the folder dialog without a choice keeps what the field held.
    if (picked && !picked->empty()) form_.folder.text = *picked;
}

bool autobackupsetup::save() {
    const auto refuse = [&](const std::string& why) {
        ctx_.msg.show(why, icon::information);
        return false;
    };
    // The level as it stands now: the screen may have been open across a demotion.
    try {
        dblink l(ctx_.db);
        if (!issenior(l, ctx_.shared.adminrow)) return refuse(norights);
    } catch (const dberror& e) {
        return refuse(describe(e));
    }
    backupsettings s;
    s.folder = form_.folder.text;
    s.atstart = form_.atstart;
    s.atexit = form_.atexit;
    if (!s.folder.empty()) {
        for (char c : s.folder) {
            // The cast matters where char is signed: the byte E5 of a Chinese name would be -27
            // and pass for a control character.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                return refuse("备份文件夹的名字中不能有控制字符！！！");
        }
        if (s.folder.front() == ' ' || s.folder.back() == ' ')
            return refuse("备份文件夹的名字不能以空格开头或结尾！！！");
        if (!fs::path(s.folder).is_absolute()) return refuse("请选择备份文件夹的完整路径！！！");
        // A copy in the program's own folder dies with the same disc.
        std::error_code ec;
        // Both paths are resolved first, so a link or a ".." that leads to the program's folder is
        // recognised as well.
        if (fs::weakly_canonical(s.folder, ec) == fs::weakly_canonical(ctx_.db.folder(), ec))
            return refuse("备份文件夹不能是程序本身的文件夹！！！");
        if (!s.atstart && !s.atexit) return refuse("请选择何时自动备份：每天第一次启动、退出时，或两者！！！");
        std::size_t used = 0;
        int keep = 0;
        try {
            keep = std::stoi(form_.keep.text, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // The whole field must be the number: "7x" gives 7 but uses one of two characters, and is
        // refused. Text without a number, or one too large for an int, throws and leaves used at
        // 0.
        if (used == 0 || used != form_.keep.text.size() || keep < 1 || keep > backupsettings::mostkept)
            return refuse("保留的份数应是 1 到 " + std::to_string(backupsettings::mostkept) + " 之间的整数！！！");
        s.keep = keep;
    }
    try {
        write_backup_settings(ctx_.db.folder(), s.folder.empty() ? std::nullopt : std::optional(s));
    } catch (const std::exception& e) {
        return refuse(std::string("设置没有保存：") + e.what() + "！！！");
    }
    return true;
}

}  // namespace rentora
