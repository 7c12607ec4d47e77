#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <cstdio>
#include <memory>

#include "counter/undo.h"
#include "data/dberror.h"
#include "data/settings.h"
#include "data/userfolder.h"
#include "display.h"
#include "engine/server/serversettings.h"
#include "shell/instance.h"
#include "shell/leftovers.h"
#include "shell/ports.h"
#include "shell/restorecheck.h"
#include "shell/session.h"
#include "shell/splash.h"
#include "store/maintenance.h"
#include "store/store.h"
#include "ui/loginview.h"
#include "ui/mainwindow.h"
#include "ui/prepareview.h"
#include "ui/qtports.h"
#include "ui/splashview.h"
#include "ui/translations.h"

using namespace rentora;

#ifndef RENTORA_INSTALLED
#define RENTORA_INSTALLED 0
#endif

namespace {

// Where cd.mdb, rentora.ini, rentora.lock and the restore copies live: an
// installed copy keeps them in the user's data folder, wherever the program
// sits; any other copy in the program's own folder.
std::filesystem::path datafolder() {
    if constexpr (RENTORA_INSTALLED) {
        const std::filesystem::path folder =
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
        makeuserfolder(folder);
        return folder;
    }
    return QCoreApplication::applicationDirPath().toStdString();
}

}  // namespace

int main(int argc, char* argv[]) {
    // Before anything holds a password: a core dump would keep it.
    nocoredumps();
    // A restore checks the chosen copy in a child of the program itself, before any window.
    if (const auto checked = run_check_mode(argc, argv)) return *checked;
    // Qt would abort in English without a display; say why in the user's words.
    if (const std::string why = nodisplay_reason(argc, argv); !why.empty()) {
        std::fprintf(stderr, "rentora: %s\n", why.c_str());
        return 1;
    }
    quiet_qt_warnings();
    QApplication app(argc, argv);
    app.setApplicationName(appname);
    app.setQuitOnLastWindowClosed(false);
    // Qt's own dialogs, menus, dates and numbers in Chinese, as every other
    // text, on any machine; without the translation Qt's own words stay in
    // English and the program runs on.
    ui::usechinese(app);

    const std::filesystem::path folder = datafolder();
    store db(folder, read_db_password(folder));
    // A shop with several counters keeps its data on its server instead of in cd.mdb.
    if (auto server = read_server_settings(folder)) db.useserver(*server);
    session shared;
    shared.counter = thiscounter();
    ui::qtmsgport msg;
    ui::qtclock clock;
    ui::qtfolders folders;
    context ctx{db, shared, msg, clock, folders};

    instancelock instance(folder);
    std::unique_ptr<ui::mainwindow> window;
    bool loggedin = false;

    ui::splashview splash;
    splash.show();
    splash.begin(
        [&] {
            // Loading the main window: a second copy of the program ends here, silently,
            // unless the first is still preparing the database; a folder that lets no copy run says why.
            switch (instance.acquire()) {
                case instancelock::state::running:
                    if (const std::string told = second_copy_text(instance.holder_preparing()); !told.empty()) {
                        msg.show(told, icon::information);
                    }
                    QApplication::exit(0);
                    return;
                case instancelock::state::cannot:
                    msg.show("程序无法启动：" + instance.why() + "！！！", icon::information);
                    QApplication::exit(1);
                    return;
                case instancelock::state::mine:
                    break;
            }
            privatefiles(folder);
            // What runs killed in the middle of a copy, a check or a restore left behind.
            sweep_leftovers(folder);
            try {
                settle_password(db);
            } catch (const std::exception&) {
                // The pair stays as it is; the login then says what the file needs.
            }
            try {
                if (long_start(db)) {
                    // Work that may take minutes shows what it does; a second copy started meanwhile is told.
                    instance.preparing(true);
                    struct done {
                        instancelock& lock;
                        ~done() { lock.preparing(false); }
                    } mark{instance};
                    ui::run_prepare([&](const startprogress& progress) { prepare_database(db, progress); });
                } else {
                    prepare_database(db);
                }
            } catch (const dberror&) {
                // The login reads the same file and says what is wrong with it.
            }
            window = std::make_unique<ui::mainwindow>(ctx);
            if (RENTORA_INSTALLED && db.awaits_data()) {
                // A first start: say how to make the file; the login works once rentora-db has made it.
                const std::string hint = nodatabase_hint(folder);
                std::fprintf(stderr, "rentora: %s\n", hint.c_str());
                msg.show(hint, icon::information);
            }
            ui::loginview login(ctx, window.get());
            if (login.exec() != QDialog::Accepted) {
                QApplication::exit(0);
                return;
            }
            window->loaded();
            loggedin = true;
            window->show();
            // From now on closing the main window, the last one, ends the program.
            app.setQuitOnLastWindowClosed(true);
        },
        [&] { prepare_store(db); });
    const int code = app.exec();
    // Once the counter is closed: the copy set for the exit, if any.
    if (loggedin) window->atexit();
    return code;
}
