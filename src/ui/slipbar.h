#pragma once

#include <QObject>
#include <optional>

#include "counter/counter.h"
#include "slips/slipdesk.h"

class QCheckBox;
class QPushButton;
class QWidget;

namespace rentora::ui {

// The counter's slips: the check box "打印小票" (dyxp), remembered, and the
// button "重印小票" (cyxp). A slip goes to the printer of the settings, the
// system's default one when none is named, or into the PDF file they name.
class slipbar : public QObject {
public:
    slipbar(context& ctx, QWidget* frame);
    QCheckBox* box() const { return box_; }
    QPushButton* reprint() const { return reprint_; }

    // After a click of the action label: what it kept, if anything.
    void done(const std::optional<counterdone>& d);

private:
    void print(const sliplayout& slip);

    slipdesk desk_;
    QCheckBox* box_ = nullptr;
    QPushButton* reprint_ = nullptr;
};

}  // namespace rentora::ui
