/*
 * Asks for the administrator's name and password and ends as accepted or rejected. Both fields are
 * bound to logic_, so login only has to ask logic_ for its verdict on the text it already holds.
 * Closing by the window manager is refused, and Escape works only after endonescape has been
 * called.
 */
#include "ui/loginview.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "ui/widgets.h"

namespace rentora::ui {

loginview::loginview(context& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), logic_(ctx) {
    setObjectName("loadma");
    setWindowTitle("Rentora");
    setFixedSize(330, 170);
    const char* labels[2] = {"管理员姓名：", "管理员密码："};
    for (int i = 0; i < 2; ++i) {
        auto* label = new QLabel(labels[i], this);
        label->setObjectName(QString("Label1(%1)").arg(i));
        label->setGeometry(30, 24 + i * 40, 100, 26);
        auto* edit = new QLineEdit(this);
        name(edit, QString("Text1(%1)").arg(i), labels[i]);
        edit->setGeometry(130, 24 + i * 40, 170, 26);
        label->setBuddy(edit);
        text_[i] = edit;
        bind(edit, logic_.Text1[i], this);
        // Enter in either field tries the login, so the name field does not first pass on to the
        // password.
        onenter(edit, [this] { login(); });
    }
    masked(text_[1]);

    // Each label button lies on its button picture; the picture answers a click
    // of its own, and for both of them that click ends the program.
    const char* captions[2] = {"       确定", "       退出"};
    const char* names[2] = {"qd", "Label2"};
    for (int i = 0; i < 2; ++i) {
        auto* picture = clicklabel::picture(":/button.svg", QSize(110, 34), "退出", this);
        picture->setObjectName(QString("Image1(%1)").arg(i));
        picture->setScaledContents(true);
        picture->move(45 + i * 135, 116);
        // The picture stays out of the keyboard's reach; the label button on it is a widget of its
        // own.
        picture->setFocusPolicy(Qt::NoFocus);
        connect(picture, &clicklabel::clicked, this, [this] { quit(); });
        auto* button = new clicklabel(captions[i], picture);
        name(button, names[i], captions[i]);
        button->setGeometry(8, 6, 90, 22);
        if (i == 0) {
            connect(button, &clicklabel::clicked, this, [this] { login(); });
        } else {
            connect(button, &clicklabel::clicked, this, [this] { quit(); });
        }
    }
}

// A refused login leaves the dialog open with its fields, ready for another try.
void loginview::login() {
    if (logic_.qd_click()) accept();
}

void loginview::quit() {
    hide();
    reject();
}

// Escape is caught here because QDialog's own handler would reject the dialog. Other keys go on to
// that handler.
void loginview::keyPressEvent(QKeyEvent* e) {
    // Escape does not close the login at start-up; only its exit does.
    if (e->key() == Qt::Key_Escape) {
        if (escape_ends_) quit();
        return;
    }
    QDialog::keyPressEvent(e);
}

void loginview::closeEvent(QCloseEvent* e) { e->ignore(); }

}  // namespace rentora::ui
