// rentora-db [--dir FOLDER] COMMAND: creates and looks after cd.mdb.

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "base/syswords.h"
#include "commands.h"
#include "data/dberror.h"
#include "data/settings.h"
#include "data/userfolder.h"
#include "shell/instance.h"
#include "shell/leftovers.h"
#include "shell/restorecheck.h"
#include "store/maintenance.h"
#include "store/schema.h"
#include "store/store.h"

using namespace rentora;
using namespace rentoradb;

#ifndef RENTORA_INSTALLED
#define RENTORA_INSTALLED 0
#endif

namespace {

// The folder the program of the same build uses: the user's data folder for
// an installed copy, the tool's own folder otherwise.
std::filesystem::path defaultfolder() { return RENTORA_INSTALLED ? userdatafolder() : toolfolder(); }

std::string usage() {
    std::string text =
        "用法：rentora-db [--dir FOLDER] COMMAND\n      rentora-db --help|--version    显示本说明或版本\n\n";
    for (const auto& c : commands) text += c.help;
    text += "\n";
    if (RENTORA_INSTALLED) {
        text += "不给 FOLDER 时用程序的数据文件夹 " + userdatafolder().string() +
                "\n（$XDG_DATA_HOME/Rentora，或 ~/.local/share/Rentora）。\n";
    } else {
        text += "不给 FOLDER 时用本工具所在的文件夹，也就是程序 rentora 所在的文件夹。\n";
    }
    text += "数据库密码取自环境变量 RENTORA_DB_PASSWORD，没有设定时取自 rentora.ini。\n";
    return text;
}

bool helpword(const std::string& w) { return w == "--help" || w == "-h"; }

// A failure of the file system, in words: its own text is in English.
std::string spoken(const std::filesystem::filesystem_error& e) {
    const std::string why = system_words(e.code().value());
    std::string where = e.path1().string();
    if (!e.path2().empty()) where += " → " + e.path2().string();
    return "文件操作失败（" + why + "）：" + where;
}

}  // namespace

int main(int argc, char** argv) {
    nocoredumps();  // a dump would hold the passwords the tool is handed
    // A restore's check of the chosen copy, in a child of the tool itself.
    if (const auto checked = run_check_mode(argc, argv)) return *checked;
    args a{std::vector<std::string>(argv + 1, argv + argc)};
    std::filesystem::path folder = defaultfolder();
    bool given = false;
    if (a.more() && a.words[0] == "--dir") {
        a.next();
        folder = a.value("--dir");
        given = true;
    }
    if (a.more() && helpword(a.words[a.at])) {
        std::cout << usage();
        return 0;
    }
    if (a.more() && a.words[a.at] == "--version") {
        std::cout << "rentora-db " RENTORA_VERSION "\n";
        return 0;
    }
    if (!a.more()) fail("缺少命令\n" + usage(), 2);
    const std::string name = a.next();
    const command* found = nullptr;
    for (const auto& c : commands) {
        if (name == c.name) found = &c;
    }
    if (found == nullptr) fail("未知的命令 " + name + "\n" + usage(), 2);
    // A command's own help touches no folder.
    if (a.more() && helpword(a.words[a.at])) {
        std::cout << "用法：rentora-db [--dir FOLDER]" << (found->help + 1);
        return 0;
    }
    // The user's data folder is made at the first use; a folder given is never made.
    if (RENTORA_INSTALLED && !given && !makeuserfolder(folder)) fail("无法建立文件夹 " + folder.string());
    if (!std::filesystem::is_directory(folder)) fail("文件夹不存在：" + folder.string());
    // A [server] password typed into rentora.ini, or a copy made by hand, is
    // closed to others here as at the program's start, whichever runs first.
    privatefiles(folder);
    // What runs killed in the middle of a copy, a check or a restore left behind.
    sweep_leftovers(folder);
    store s(folder, read_db_password(folder));
    cmdcontext ctx{s, folder, a};
    try {
        // The check reads the file it is given, never the folder's own.
        const bool own = name != "check" && std::filesystem::exists(s.file());
        // A change of the database password that stopped halfway is settled first.
        if (own) settle_password(s);
        // Every command but those that make a new file first brings an older one up to date;
        // the import replaces cd.mdb, which may be the very Access file it reads.
        if (own && name != "init" && name != "import") upgrade_database(s);
        found->run(ctx);
    } catch (const dberror& e) {
        fail(describe(e));
    } catch (const std::filesystem::filesystem_error& e) {
        fail(spoken(e));
    } catch (const std::exception& e) {
        fail(e.what());
    }
    return 0;
}
