#pragma once

#include "data/settings.h"
#include "shell/controls.h"
#include "shell/session.h"

namespace rentora {

// The screen of the automatic backup: the folder, how many copies to keep,
// and when.
struct autobackupform {
    control folder;
    control keep;
    bool atstart = true;  // "每天第一次启动"
    bool atexit = false;  // "退出时"
};

class autobackupsetupdesk {
public:
    autobackupsetupdesk(context& ctx, autobackupform& form);

    static constexpr const char* title = "请选择自动备份的文件夹";
    // The setting as rentora.ini holds it, into the form.
    void load();
    // The folder picker; a cancel leaves the folder as it was.
    void pick();
    // Checks the form and writes [backup]; an empty folder removes it, which
    // ends the automatic backup. False, with a message, when nothing was written.
    bool save();

private:
    context& ctx_;
    autobackupform& form_;
};

}  // namespace rentora
