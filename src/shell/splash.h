#pragma once

#include <functional>
#include <string>

namespace rentora {

class tickport;
class store;

// What the program does with its file while the splash shows, so that the
// first action costs what a later one costs: the file is opened once, which
// derives its key (PBKDF2, some 50 ms) and reads its schema. Nothing is
// written. A file that cannot be opened is left to the login, which tells why.
void prepare_store(store& db);

// Told as the start's work on the file goes: the steps done, of how many (0 of
// 0 for a step of no known length), and what it does now, in Chinese.
using startprogress = std::function<void(int done, int total, const std::string& what)>;

// True when the start's work on the file may take more than a second: a file
// of the first release's encryption to migrate, a name index to build whole,
// or more than a thousand names another tool wrote to index. That work is then shown in a window of its own. A file
// that cannot be read needs nothing here: the login says why.
bool long_start(store& db);

// The start's work on the file after the splash: the migration of an older
// file, the tables and indexes it lacks, and the name index brought up to
// date with what another tool wrote. Throws dberror.
void prepare_database(store& db, const startprogress& progress = {});

// What a second copy says before it ends: nothing while the first one runs
// (it ends silently), but that the first is still preparing the database, so
// that a person waiting does not take the silence for a fault.
std::string second_copy_text(bool first_preparing);

// The splash screen `load`, also shown again as the About screen: it closes
// itself on the third tick of its one-second timer.
class loaddesk {
public:
    explicit loaddesk(tickport& timer) : timer_(timer) {}

    // Loading sets the counter to 0 and starts the timer; `prepare` runs on the
    // first tick, once the screen is shown, and `done` on the third.
    void start(std::function<void()> done, std::function<void()> prepare = {});
    void tick();
    int counter() const { return counter_; }

private:
    tickport& timer_;
    int counter_ = 0;
    std::function<void()> done_;
    std::function<void()> prepare_;
};

}  // namespace rentora
