#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "powerdisc.h"
#include "powervfs.h"
#include "store/store.h"

namespace rentora {
struct context;
}

namespace rentora::testing {

class testdb;

// The seeds of every power-cut run: nothing unsynced kept, everything kept,
// and mixes.
const std::vector<unsigned>& powerseeds();

struct powerresult {
    std::size_t cuts = 0;  // cut points: before the first step, and after each
    std::size_t seeds = 0;
    int before = 0;  // states found as before the action
    int after = 0;   // states found as after it
    std::vector<std::string> problems;
    // One line for the test's output: what was cut, how often, and what held.
    std::string summary(const std::string& what) const;
};

// The derived keys of each database password, shared by every reopening of a
// run, so that a check costs no key derivation.
class keyring {
public:
    store& of(const std::string& password);

private:
    std::map<std::string, std::unique_ptr<store>> stores_;
};

// A program folder opened as the program opens it at its next start: the
// password from rentora.ini, any hot journal rolled back. Every row of the
// nine tables in row order, after "integrity: ok"; throws dberror when the file
// cannot be opened.
std::vector<std::string> reopen(const std::filesystem::path& folder, keyring& keys);
// The same with a given password, for a file in another folder than the program's.
std::vector<std::string> reopen(const std::filesystem::path& folder, const std::string& password, keyring& keys);

// One action cut at every step: arm, run, then try each cut with each seed.
class powercut {
public:
    explicit powercut(const std::vector<std::filesystem::path>& folders);
    powerio& io() { return io_; }
    powerdisc& disc() { return disc_; }

    // Runs the action with the disc noting every step of the VFS and of io().
    void run(const std::function<void()>& action);
    // Puts the folders as each cut left them, for each seed, and asks `verdict`
    // what it finds there: "before", "after", or what is wrong.
    powerresult check(const std::function<std::string()>& verdict);

private:
    powerdisc disc_;
    powerio io_{disc_};
};

// For the actions on the database: runs `action` on a copy of the fixture's
// folder and demands of each cut that the file opens, passes its integrity
// check, and holds exactly the state from before or from after the action;
// and of a cut after the action has returned, that it holds the state after.
powerresult powerrun(testdb& fixture, const std::function<void(context&)>& action);

}  // namespace rentora::testing
