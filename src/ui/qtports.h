/*
 * Declares the Qt versions of the shell's ports; apart from the ticker's timer they hold no state,
 * so each call stands by itself.
 */
#pragma once

#include <QTimer>

#include "shell/ports.h"

class QWidget;

namespace rentora::ui {

// Message boxes titled "Tovalen V1.0", over the active window.
class qtmsgport : public msgport {
public:
    void show(const std::string& text, icon kind) override;
    bool ask(const std::string& text) override;
};

class qtclock : public clockport {
public:
    std::string today() const override;
    std::string moment() const override;
    std::string shortdate(const std::string& iso) const override;
};

class qtfolders : public folderport {
public:
    std::optional<std::string> pick(const std::string& title) override;
};

class qtticker : public tickport {
public:
    void start(int interval_ms, std::function<void()> tick) override;
    void stop() override;

private:
    // Also the context of the tick's connection, so no tick can come after this object is gone.
    QTimer timer_;
};

inline constexpr const char* apptitle = "Tovalen V1.0";

}  // namespace rentora::ui
