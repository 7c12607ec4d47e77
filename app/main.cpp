#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <memory>

#include "data/dberror.h"
#include "data/searchindex.h"
#include "data/settings.h"
#include "data/store.h"
#include "shell/session.h"
#include "ui/loginview.h"
#include "ui/mainwindow.h"
#include "ui/qtports.h"
#include "ui/splashview.h"

using namespace rentora;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    app.setApplicationName("Rentora");
    app.setQuitOnLastWindowClosed(false);

    // Everything lives in the program's own folder: cd.mdb and rentora.ini.
    const std::filesystem::path folder = QCoreApplication::applicationDirPath().toStdString();
    store db(folder, read_db_password(folder));
    session shared;
    ui::qtmsgport msg;
    ui::qtclock clock;
    ui::qtfolders folders;
    context ctx{db, shared, msg, clock, folders};

    std::unique_ptr<QLockFile> instance;
    std::unique_ptr<ui::mainwindow> window;

    ui::splashview splash;
    splash.show();
    splash.begin([&] {
        // Loading the main window: a second copy of the program ends here, silently.
        instance = std::make_unique<QLockFile>(QString::fromStdString((folder / "rentora.lock").string()));
        instance->setStaleLockTime(0);
        if (!instance->tryLock(0)) {
            QApplication::exit(0);
            return;
        }
        try {
            refresh_search_index(db);  // a write by another tool left the name index behind
        } catch (const dberror&) {
            // No usable file yet: the login tells the shop owner why.
        }
        window = std::make_unique<ui::mainwindow>(ctx);
        ui::loginview login(ctx, window.get());
        if (login.exec() != QDialog::Accepted) {
            QApplication::exit(0);
            return;
        }
        window->loaded();
        window->show();
        // From now on closing the main window, the last one, ends the program.
        app.setQuitOnLastWindowClosed(true);
    });
    return app.exec();
}
