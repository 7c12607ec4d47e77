#include "ui/slipbar.h"

#include <QCheckBox>
#include <QPrinter>
#include <QPushButton>

#include <stdexcept>

#include "printing/draw.h"
#include "reports/savedfile.h"
#include "ui/widgets.h"

namespace rentora::ui {

slipbar::slipbar(context& ctx, QWidget* frame) : QObject(frame), desk_(ctx) {
    box_ = new QCheckBox("打印小票", frame);
    name(box_, "dyxp", "打印小票");
    box_->setChecked(desk_.printing());
    reprint_ = new QPushButton("重印小票", frame);
    name(reprint_, "cyxp", "重印小票");
    // Neither takes the focus from the fields, where the next scan is typed.
    box_->setFocusPolicy(Qt::NoFocus);
    reprint_->setFocusPolicy(Qt::NoFocus);
    connect(box_, &QCheckBox::toggled, this, [this](bool on) { desk_.printing_click(on); });
    connect(reprint_, &QPushButton::clicked, this, [this] {
        if (const auto slip = desk_.reprint_click()) print(*slip);
    });
}

void slipbar::done(const std::optional<counterdone>& d) {
    if (!d) return;
    if (const auto slip = desk_.done(*d)) print(*slip);
}

void slipbar::print(const sliplayout& slip) {
    const auto& where = desk_.settings();
    bool ok = false;
    if (!where.pdf.empty()) {
        // A slip names a member: the file is written as a saved report is,
        // readable by its owner only and whole or not at all.
        try {
            savedfile out(where.pdf);
            ok = printing::slippdf(out.temp().string(), slip);
            if (ok) out.put(true);
        } catch (const std::runtime_error&) {
            ok = false;
        }
    } else {
        QPrinter printer(QPrinter::HighResolution);
        if (!where.printer.empty()) printer.setPrinterName(qs(where.printer));
        printer.setDocName("小票");
        ok = printer.isValid() && printing::drawslip(printer, slip);
    }
    if (!ok) desk_.printfailed();
}

}  // namespace rentora::ui
