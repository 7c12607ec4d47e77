#include <QApplication>
#include <QDir>
#include <memory>

#include "data/dberror.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/store.h"
#include "data/maintenance.h"
#include "shell/instance.h"
#include "shell/session.h"
#include "ui/loginview.h"
#include "ui/mainwindow.h"
#include "ui/translations.h"
#include "ui/qtports.h"
#include "ui/splashview.h"
#include "shell/ports.h"

using namespace rentora;

int main(int argc, char* argv[]) {
    // Before anything holds a password: a core dump would keep it.
    nocoredumps();
    QApplication app(argc, argv);
    app.setApplicationName("Rentora");
    app.setQuitOnLastWindowClosed(false);
    // Qt's own dialogs and menus in Chinese, as every other text; without
    // the translation they stay in English and the program runs on.
    ui::loadqtchinese(app);

    // Everything lives in the program's own folder: cd.mdb and rentora.ini.
    const std::filesystem::path folder = QCoreApplication::applicationDirPath().toStdString();
    store db(folder, read_db_password(folder));
    session shared;
    ui::qtmsgport msg;
    ui::qtclock clock;
    ui::qtfolders folders;
    context ctx{db, shared, msg, clock, folders};

    instancelock instance(folder);
    std::unique_ptr<ui::mainwindow> window;

    ui::splashview splash;
    splash.show();
    splash.begin([&] {
        // Loading the main window: a second copy of the program ends here, silently;
        // a folder that lets no copy run says why.
        switch (instance.acquire()) {
            case instancelock::state::running: QApplication::exit(0); return;
            case instancelock::state::cannot:
                msg.show("程序无法启动：" + instance.why() + "！！！", icon::information);
                QApplication::exit(1);
                return;
            case instancelock::state::mine: break;
        }
        privatefiles(folder);
        try {
            settle_password(db);
        } catch (const std::exception&) {
            // The pair stays as it is; the login then says what the file needs.
        }
        try {
            // A file from before the journal gets it at this first open.
            upgrade_database(db);
        } catch (const dberror&) {
            // The login reads the same file and says what is wrong with it.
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
