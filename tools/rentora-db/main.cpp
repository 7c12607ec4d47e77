// rentora-db [--dir FOLDER] COMMAND: creates and looks after cd.mdb.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "data/dberror.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/maintenance.h"
#include "data/store.h"
#include "data/userfolder.h"
#include "shell/instance.h"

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
    std::string text = "usage: rentora-db [--dir FOLDER] COMMAND\n\n";
    for (const auto& c : commands) text += c.help;
    text += "\n";
    if (RENTORA_INSTALLED) {
        text += "FOLDER defaults to the program's data folder, " + userdatafolder().string() +
                "\n($XDG_DATA_HOME/Rentora, or ~/.local/share/Rentora).\n";
    } else {
        text += "FOLDER defaults to the folder of this tool, where the program rentora is installed.\n";
    }
    text += "The database password is read from RENTORA_DB_PASSWORD, else from rentora.ini.\n";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    nocoredumps();  // a dump would hold the passwords the tool is handed
    args a{std::vector<std::string>(argv + 1, argv + argc)};
    std::filesystem::path folder = defaultfolder();
    bool given = false;
    if (a.more() && (a.words[0] == "--help" || a.words[0] == "-h")) {
        std::cout << usage();
        return 0;
    }
    if (a.more() && a.words[0] == "--dir") {
        a.next();
        folder = a.value("--dir");
        given = true;
    }
    if (!a.more()) fail("no command\n" + usage(), 2);
    const std::string name = a.next();
    const command* found = nullptr;
    for (const auto& c : commands) {
        if (name == c.name) found = &c;
    }
    if (found == nullptr) fail("unknown command " + name + "\n" + usage(), 2);
    // The user's data folder is made at the first use; a folder given is never made.
    if (RENTORA_INSTALLED && !given && !makeuserfolder(folder)) fail("cannot make the folder " + folder.string());
    if (!std::filesystem::is_directory(folder)) fail("no such folder: " + folder.string());
    // A [server] password typed into rentora.ini, or a copy made by hand, is
    // closed to others here as at the program's start, whichever runs first.
    privatefiles(folder);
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
        fail(describe(e) + " (" + e.what() + ")");
    } catch (const std::exception& e) {
        fail(e.what());
    }
    return 0;
}
