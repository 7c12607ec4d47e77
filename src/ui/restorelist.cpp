// The menu's restore, which offers the dated copies of a folder that holds no cd.mdb.
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "autobackup/restorepick.h"
#include "shell/ports.h"
#include "shell/restorecheck.h"
#include "ui/busy.h"
#include "ui/screens.h"
#include "ui/widgets.h"

namespace rentora::ui {

namespace {

// The list of copies, newest first; 恢复 takes the one selected.
class copylist : public choiceport {
public:
    explicit copylist(QWidget* parent) : parent_(parent) {}
    // Shows the items in a modal dialog and returns the index of the one taken, or nothing on
    // cancel. Rows are added in the order of items and the list is not sorted, so the row number
    // is the index: taking the third line returns 2.
    std::optional<std::size_t> choose(const std::string& title, const std::vector<std::string>& items) override {
        QDialog d(parent_);
        d.setObjectName("restorecopies");
        d.setWindowTitle("恢复数据库");
        auto* layout = new QVBoxLayout(&d);
        auto* label = new QLabel(qs(title), &d);
        layout->addWidget(label);
        auto* list = new QListWidget(&d);
        name(list, "copies", qs(title));
        for (const auto& i : items) list->addItem(qs(i));
        // The first row starts selected, so 恢复 has an entry to take at once; with no items the
        // current row stays -1.
        list->setCurrentRow(0);
        layout->addWidget(list);
        auto* buttons = new QDialogButtonBox(&d);
        auto* ok = buttons->addButton("恢复", QDialogButtonBox::AcceptRole);
        name(ok, "Command1", "恢复");
        auto* cancel = buttons->addButton("取消", QDialogButtonBox::RejectRole);
        name(cancel, "Command2", "取消");
        QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
        QObject::connect(list, &QListWidget::itemDoubleClicked, &d, &QDialog::accept);
        layout->addWidget(buttons);
        d.resize(460, 320);
        // Accepting an empty list leaves row -1, which must not be cast to an unsigned index.
        if (d.exec() != QDialog::Accepted || list->currentRow() < 0) return std::nullopt;
        return static_cast<std::size_t>(list->currentRow());
    }

private:
    QWidget* parent_;
};

}  // namespace

void run_restore_choosing(QWidget* parent, context& ctx) {
    copylist choices(parent);
    // The lambda limits the life of the busy object: it is destroyed on return, before run_restore
    // starts.
    auto source = [&] {
        // The copies are listed at once; only the one chosen is checked, by the restore.
        busy cursor;
        return choose_restore_source(ctx, choices, checker_beside_program());
    }();
    if (!source) return;
    givenfolder chosen(source->where().string());
    // Repeats ctx except for the folders, where chosen stands in, so run_restore is handed the
    // picked source while the caller's ctx stays unchanged.
    context c{ctx.db, ctx.shared, ctx.msg, ctx.clock, chosen};
    run_restore(parent, c);
}

}  // namespace rentora::ui
