// Renders every screen of Rentora offscreen into PNG files, for the README:
//   rentora-shots OUTPUT_FOLDER
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <iostream>

#include "data/dbconn.h"
#include "shell/session.h"
#include "store/demo.h"
#include "store/store.h"
#include "ui/loginview.h"
#include "ui/mainwindow.h"
#include "ui/qtports.h"
#include "ui/reportsview.h"
#include "ui/screens.h"
#include "ui/splashview.h"

using namespace rentora;

namespace {

// Drops each message, so that no message box waits for an answer during an unattended run.
struct silentmsg : msgport {
    void show(const std::string&, icon) override {}
};

struct nofolders : folderport {
    std::optional<std::string> pick(const std::string&) override { return std::nullopt; }
};

// Opens a modal screen, photographs it once it is up, and closes it again.
void shoot(const QString& file, const std::function<void()>& open) {
    // The timer is set before open() because a modal screen blocks there; it fires inside that
    // screen's own event loop. The file name is captured by value, since the timer can outlive
    // this call if open() returns early.
    QTimer::singleShot(400, [file] {
        QWidget* w = QApplication::activeModalWidget();
        if (w == nullptr) return;
        w->grab().save(file);
        std::cout << "wrote " << file.toStdString() << "\n";
        // Ending the dialog makes its exec() return, which lets open() come back and the next
        // screen start.
        if (auto* d = qobject_cast<QDialog*>(w))
            d->done(0);
        else
            w->hide();
    });
    open();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Counted after QApplication is built, because it takes Qt's own options, such as -platform
    // offscreen, out of argc and argv.
    if (argc < 2) {
        std::cerr << "usage: rentora-shots OUTPUT_FOLDER\n";
        return 2;
    }
    const QString out = argv[1];
    const auto folder = std::filesystem::temp_directory_path() / "rentora-shots";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    store db(folder, "jq", pwcost::minimum());
    init_database(db, "店长", "shots-only");
    fill_demo(db, demosize{40, 20});
    {
        // A month of the journal, for the reports: a few sales and rentals a day.
        auto conn = db.connect();
        conn->beginwrite();
        const QDate today = QDate::currentDate();
        for (QDate d(today.year(), today.month(), 1); d <= today; d = d.addDays(1)) {
            // From 3 to 11 entries a day, without chance, so the same date gives the same rows:
            // day 5 gives 3 + 35 % 9 = 11.
            for (int i = 0; i < 3 + (d.day() * 7) % 9; ++i) {
                // Stays within the 40 demo films, as the member number below stays within the 20
                // members. On day 5, entry 0 is film 1 + 65 % 40 = 26, a sale at 20 + 26 = 46;
                // entry 1 is film 33, a rental at 3 + 3 = 6.
                const int film = 1 + (d.day() * 13 + i * 7) % 40;
                const bool sale = i % 3 == 0;
                conn->execute(
                    "insert into 交易记录 values (?, ?, ?, ?, ?, ?, '店长', null)",
                    {dbvalue(d.toString(Qt::ISODate).toStdString() + "T1" + std::to_string(i % 10) + ":00:00"),
                     dbvalue(std::string(sale ? "销售" : "出租")), dbvalue(demo_number(film)), dbvalue(demo_name(film)),
                     dbvalue(demo_member(1 + i % 20)), dbvalue(sale ? 20LL + film % 30 : 3LL + film % 5)});
            }
        }
        conn->commit();
    }
    session shared;
    silentmsg msg;
    ui::qtclock clock;
    nofolders folders;
    context ctx{db, shared, msg, clock, folders};

    ui::splashview splash;
    splash.show();
    splash.grab().save(out + "/splash.png");
    splash.hide();

    ui::mainwindow window(ctx);
    {
        // The login is filled in and photographed but not submitted, so the session is set by hand
        // after this block.
        ui::loginview login(ctx, &window);
        login.findChild<QLineEdit*>("Text1(0)")->setText("店长");
        login.findChild<QLineEdit*>("Text1(1)")->setText("shots-only");
        login.show();
        login.grab().save(out + "/login.png");
    }
    shared.curadmin = "店长";
    shared.adminrow = 1;  // the demo file's only account
    window.loaded();
    window.show();
    window.findChild<QLineEdit*>("txtselect(0)")->setText("影片0000007");
    window.findChild<QLineEdit*>("txtselect(1)")->setText("会员000008");
    window.grab().save(out + "/main.png");
    {
        // The pick list under the film name, as the initials are typed.
        auto* field = window.findChild<QLineEdit*>("txtselect(0)");
        field->setText("yp000001");
        // setText() does not emit textEdited, so the signal is raised by hand, as typing would.
        emit field->textEdited(field->text());
        window.grab().save(out + "/picklist.png");
        // Escape goes to the field before the full name is put back, so the list is dismissed
        // ahead of the later pictures.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(field, &escape);
        field->setText("影片0000007");
    }

    // The curop text tells apart two pictures of the same function, as with show_cdm. An empty one
    // leaves the session's earlier value in place.
    const struct {
        const char* file;
        const char* curop;
        void (*open)(QWidget*, context&);
    } screens[] = {
        {"cdm-query", "光盘查询", ui::show_cdm},
        {"cdm-add", "添加光盘", ui::show_cdm},
        {"user", "添加新会员", ui::show_user},
        {"manger", "修改管理员", ui::show_manger},
        {"setff", "", ui::show_setff},
        {"sp", "", ui::show_sp},
        {"helpf", "", ui::show_helpf},
        {"reports", "",
         [](QWidget* parent, context& c) {
             // The query runs before exec(), which blocks until the timer in shoot() closes the
             // view, so the results are there when the picture is taken.
             ui::reportsview view(c, parent);
             view.resize(860, 640);
             view.findChild<QComboBox*>("Combo1")->setCurrentIndex(1);
             view.query();
             view.exec();
         }},
    };
    for (const auto& s : screens) {
        if (*s.curop != '\0') shared.curop = s.curop;
        shoot(out + "/" + s.file + ".png", [&] { s.open(&window, ctx); });
    }
    std::filesystem::remove_all(folder);
    return 0;
}
