#pragma once

#include <QDialog>
#include <QString>
#include <array>

#include "shell/controls.h"
#include "shell/session.h"
#include "ui/refreshfirst.h"

class QLabel;
class QLineEdit;

namespace rentora::ui {

class clicklabel;
class lockedcombo;

// What the member and administrator screens have alike: a fixed dialog
// without a close box, the search row along the top, the labelled fields
// between two rules and the buttons qd and Label2 below them. Escape does not
// close it; only Label2 may.
class recorddialog : public QDialog {
protected:
    // Where the fields and buttons lie: the rows `step` apart from y 66, each
    // label `labelwidth` wide from x 60 and its field from there to x 350.
    struct layout {
        QSize size;
        int step;
        int labelwidth;
        int lowerrule;  // Frame1(1)
        int buttons;
    };

    recorddialog(context& ctx, QWidget* parent, const char* objectname, const char* title, layout at);

    // Label1(row) and the field it names, made in that order.
    template <typename field>
    field* addfield(int row, const char* label, const QString& objectname) {
        QLabel* named = addlabel(row, label);
        auto* made = new field(this);
        place(row, named, made, objectname);
        return made;
    }
    // Frame1(1), then qd and Label2 with their pictures.
    void addbuttons(const QString& qdcaption, const QString& backcaption);

    void bindsearch(control& txtselect, control& comsel);
    void pushsearch(const control& txtselect, const listcontrol& comsel);
    // The commit's caption, and whether it shows with its pictures.
    void pushqd(const control& qd);

    // Puts the logic's fields on the widgets.
    virtual void refresh() = 0;
    virtual void search() = 0;
    virtual void commit() = 0;
    virtual void back() = 0;
    virtual bool mayclose() const = 0;

    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

    refreshfirst msg_;
    context ctx_;
    QLineEdit* txtselect_ = nullptr;
    lockedcombo* comsel_ = nullptr;

private:
    QLabel* addlabel(int row, const char* text);
    void place(int row, QLabel* label, QWidget* field, const QString& objectname);
    clicklabel* button(int index, const char* objectname, const QString& caption, QPoint at);

    layout at_;
    clicklabel* qd_ = nullptr;
    std::array<QLabel*, 2> qdpictures_{};
};

}  // namespace rentora::ui
