// backup: the automatic backup's copy from the terminal, for a shop that starts it from cron.
#include <iostream>

#include "autobackup/autocopy.h"
#include "autobackup/rules.h"
#include "autobackup/state.h"
#include "commands.h"
#include "data/settings.h"
#include "engine/server/serversettings.h"
#include "shell/ports.h"
#include "store/store.h"

using namespace rentora;

namespace rentoradb {

void cmd_backup(cmdcontext& ctx) {
    std::optional<std::string> to;
    while (ctx.a.more()) {
        const std::string w = ctx.a.next();
        if (w == "--to" && !to)
            to = ctx.a.value(w);
        else
            fail("backup：未知的选项 " + w, 2);
    }
    // The folder and the count of copies as the program's automatic backup has them.
    backupsettings s = read_backup_settings(ctx.folder).value_or(backupsettings{});
    if (to) s.folder = *to;
    if (s.folder.empty())
        fail("backup：没有设定备份文件夹，请用 --to FOLDER 给出，或在 rentora.ini 的 [backup] 一节设定备份文件夹");
    // The screen's rules, said before anything is done: a folder relative to
    // wherever cron starts the tool is no folder the shop chose.
    if (const std::string why = backup_settings_problem(s, ctx.folder); !why.empty()) fail("没有备份：" + why);
    if (const std::string why = state_unfit(ctx.folder); !why.empty()) fail("没有备份：" + why);
    // A counter of a shop with a server backs up the server's data, as the program does.
    if (auto server = read_server_settings(ctx.folder)) ctx.db.useserver(*server);
    const copyoutcome done =
        backup_and_record(ctx.db, s, localtime_text("%Y%m%d-%H%M%S"), localtime_text("%Y-%m-%dT%H:%M:%S"));
    if (!done.made) fail("备份数据库失败：" + done.reason + "，原来的备份没有改变");
    std::cout << "数据库已经备份为 " << done.copy.string() << std::endl;
    if (!done.recorded) fail("无法写入程序文件夹中的 autobackup.state：这份副本没有记下，以后不会按保留的份数自动删除");
}

}  // namespace rentoradb
