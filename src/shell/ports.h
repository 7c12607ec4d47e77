#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "data/diskio.h"  // localtime_text

namespace rentora {

enum class icon { information, question };

// Every outcome the user sees is one modal message; tests read them here.
class msgport {
public:
    virtual ~msgport() = default;
    virtual void show(const std::string& text, icon kind) = 0;
    // A yes-or-no question; true only on yes. A port that cannot ask says no.
    virtual bool ask(const std::string& text) {
        (void)text;
        return false;
    }
};

// Today's date, and how a stored date is shown.
class clockport {
public:
    virtual ~clockport() = default;
    virtual std::string today() const = 0;                            // YYYY-MM-DD
    virtual std::string moment() const = 0;                           // YYYY-MM-DDTHH:MM:SS, local
    virtual std::string shortdate(const std::string& iso) const = 0;  // the platform's short form
    // The local date and time as YYYYMMDD-HHMMSS, for the names of dated copies.
    virtual std::string stamp() const;
};

// The platform's folder picker; nothing when the user cancels.
class folderport {
public:
    virtual ~folderport() = default;
    virtual std::optional<std::string> pick(const std::string& title) = 0;
};

// A folder already chosen, handed to logic that would otherwise ask for one:
// a restore from a listed copy, the automatic backup, the tool.
class givenfolder : public folderport {
public:
    explicit givenfolder(std::string folder) : folder_(std::move(folder)) {}
    std::optional<std::string> pick(const std::string&) override { return folder_; }

private:
    std::string folder_;
};

// A repeating timer; the screen that owns it gets `tick` called.
class tickport {
public:
    virtual ~tickport() = default;
    virtual void start(int interval_ms, std::function<void()> tick) = 0;
    virtual void stop() = 0;
};

}  // namespace rentora
