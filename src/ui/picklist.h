#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "find/complete.h"

class QLineEdit;
class QListWidget;

namespace rentora {
class store;
}

namespace rentora::ui {

// The list of matching names under a field, as the person types. Up and
// Down move through it, Enter (or a click) puts the chosen entry's exact
// stored name into the field, Escape closes it and keeps what was typed.
// Choosing only fills the field: Enter on a chosen entry goes no further, so
// the field's own action still needs its picture or a second Enter.
class picklist : public QObject {
    Q_OBJECT
public:
    using source = std::function<std::vector<find::pick>(const std::string& text)>;
    // `failed` is called when the names cannot be read, and gives what the
    // status bar of the main window says, if anything.
    using failure = std::function<std::string()>;
    picklist(QLineEdit* field, source names, failure failed = {});

    QListWidget* list() const { return list_; }
    bool isopen() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void typed(const QString& text);
    void choose(int row);
    void close();
    void place();
    void tell(const std::string& notice);
    void announce(int row);

    QLineEdit* field_;
    QListWidget* list_;
    source names_;
    failure failed_;
    std::vector<find::pick> picks_;
    bool filling_ = false;
};

// A pick list over the names of `column` (see pick_names); `column` is asked
// at each keystroke, so a field whose search class changes follows it.
picklist* attachpicks(QLineEdit* field, store& db, std::function<std::string()> column);

}  // namespace rentora::ui
