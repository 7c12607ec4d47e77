/*
 * Builds the main window's menu bar and toolbar out of the command tables that `menubar()` and
 * `info()` give. Both builders end in the same place: an action's triggered signal calls `run`
 * with a command id, so what a command does is decided wholly by the caller. The window is the
 * context of the connections, which ties them to its lifetime.
 */
#include "ui/menus.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>

#include "ui/widgets.h"

namespace rentora::ui {

void buildmenus(QMainWindow* window, const std::function<void(command)>& run) {
    QMenuBar* bar = window->menuBar();
    bar->setObjectName("menubar");
    int spacer = 0;
    for (const auto& entry : menubar()) {
        if (entry.items.empty()) {
            // "||": a top-level entry with no items and no action.
            auto* divider = bar->addAction(qs(entry.caption));
            // The running number keeps the object names of several dividers apart: divider0,
            // divider1 and so on.
            divider->setObjectName(QString("divider%1").arg(spacer++));
            continue;
        }
        QMenu* menu = bar->addMenu(qs(entry.caption));
        menu->setObjectName(qs(entry.caption));
        for (const commandinfo* item : entry.items) {
            // A null entry in the list marks a separator.
            if (item == nullptr) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(qs(item->caption));
            action->setObjectName(qs(item->caption));
            const command id = item->id;
            // `run` and `id` are captured by value, because the reference parameter and the loop
            // are gone by the time an entry is chosen.
            QObject::connect(action, &QAction::triggered, window, [run, id] { run(id); });
        }
    }
}

void buildtoolbar(QMainWindow* window, const std::function<void(command)>& run) {
    auto* toolbar = new QToolBar(window);
    toolbar->setObjectName("Toolbar1");
    toolbar->setAccessibleName("工具栏");
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setIconSize(QSize(32, 32));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Without this, a right click on the toolbar would bring up the main window's own menu, from
    // which the toolbar can be hidden.
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    const std::pair<command, const char*> buttons[] = {
        {command::tbquery, ":/cd.svg"},
        {command::tbmember, ":/member.svg"},
        {command::tblock, ":/lock.svg"},
        {command::tbabout, ":/about.svg"},
    };
    for (const auto& [id, picture] : buttons) {
        const QString caption = qs(info(id).caption);
        QAction* action = toolbar->addAction(QIcon(picture), caption);
        action->setObjectName(caption);
        QObject::connect(action, &QAction::triggered, window, [run, id = id] { run(id); });
    }
    window->addToolBar(Qt::TopToolBarArea, toolbar);
}

}  // namespace rentora::ui
