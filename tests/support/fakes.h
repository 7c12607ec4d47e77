#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/mainwindesk.h"
#include "shell/ports.h"

namespace rentora::testing {

// Records every message instead of showing it.
class recordingmsg : public msgport {
public:
    void show(const std::string& text, icon kind) override { shown.emplace_back(text, kind); }
    std::vector<std::pair<std::string, icon>> shown;

    // The texts only, in order.
    std::vector<std::string> texts() const;
    // The last message's text, or "" when none was shown.
    std::string last() const { return shown.empty() ? std::string() : shown.back().first; }
    void clear() { shown.clear(); }

    // Questions are recorded apart from the messages and answered from
    // `answers`, then with `yes`.
    bool ask(const std::string& text) override;
    std::vector<std::string> asked;
    std::deque<bool> answers;
    bool yes = true;
};

class fixedclock : public clockport {
public:
    std::string date = "2026-12-22";
    std::string time = "10:00:00";
    std::string today() const override { return date; }
    std::string moment() const override { return date + "T" + time; }
    // A stand-in short form, so that tests see the conversion happen.
    std::string shortdate(const std::string& iso) const override;
    std::string now = "20261222-101500";
    std::string stamp() const override { return now; }
};

// Answers the folder picker with prepared paths; nothing once they run out.
class scriptedfolders : public folderport {
public:
    std::deque<std::optional<std::string>> answers;
    std::vector<std::string> titles;
    std::optional<std::string> pick(const std::string& title) override;
};

// A timer that only ticks when the test says so.
class manualticker : public tickport {
public:
    void start(int interval_ms, std::function<void()> tick) override;
    void stop() override { running = false; }
    void fire() {
        if (running && tick_) tick_();
    }
    bool running = false;
    int interval = 0;

private:
    std::function<void()> tick_;
};

// Records the screens the main window opens, and its quits, instead of showing them.
// A new login runs `login` (by default it fails, as the login's exit does).
struct recordingopener : openerport {
    void open(screen s) override {
        opened.push_back(s);
        if (during) during(s);
    }
    void quit() override { ++quits; }
    bool relogin() override {
        ++relogins;
        return login ? login() : false;
    }
    std::vector<screen> opened;
    int quits = 0;
    int relogins = 0;
    std::function<bool()> login;
    std::function<void(screen)> during;  // runs while a screen is shown
};

}  // namespace rentora::testing
