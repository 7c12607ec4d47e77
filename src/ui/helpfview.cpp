/*
 * Shows the help screen as a modal dialog with a title, a wrapped text and one button, all taken
 * from the constants in helpf. The dialog lives on the stack and owns its widgets, so everything
 * goes when exec returns.
 */
#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStringList>

#include "shell/helpf.h"
#include "ui/screens.h"
#include "ui/widgets.h"

namespace rentora::ui {

namespace {

// The array's length is deduced, so lists of different lengths can be passed. Their order is the
// order of preference.
template <std::size_t n>
QFont face(const std::array<const char*, n>& families, double points) {
    QStringList list;
    for (const char* f : families) list << QString::fromUtf8(f);
    QFont font;
    // The first family installed on this machine draws the text.
    font.setFamilies(list);
    font.setPointSizeF(points);
    return font;
}

}  // namespace

void show_helpf(QWidget* parent, context&) {
    QDialog form(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    form.setObjectName("helpf");
    form.setWindowTitle(helpf::caption);
    form.setWindowModality(Qt::ApplicationModal);
    form.setFixedSize(480, 330);

    auto* title = new QLabel(helpf::Label1, &form);
    title->setObjectName("Label1");
    title->setFont(face(helpf::Label1_fonts, helpf::Label1_points));
    title->setGeometry(24, 16, 432, 44);

    auto* text = new QLabel(QString::fromUtf8(helpf::Label2), &form);
    text->setObjectName("Label2");
    text->setFont(face(helpf::Label2_fonts, helpf::Label2_points));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setGeometry(24, 66, 432, 204);

    auto* quit = new QPushButton(helpf::Command1, &form);
    // Trimmed, so that spaces padding the caption do not get into the button's name.
    name(quit, "Command1", QString::fromUtf8(helpf::Command1).trimmed());
    quit->setGeometry(190, 280, 100, 32);
    QObject::connect(quit, &QPushButton::clicked, &form, &QDialog::accept);

    // Centred on the screen, not on the main window.
    if (QScreen* screen = parent != nullptr ? parent->screen() : QApplication::primaryScreen()) {
        // The available area leaves out task bars and the like. With 1920 x 1040 at the origin the
        // centre is (959, 519), and taking off half of 480 x 330 puts the dialog at (719, 354).
        const QRect area = screen->availableGeometry();
        form.move(area.center() - QPoint(form.width() / 2, form.height() / 2));
    }
    form.exec();
}

}  // namespace rentora::ui
