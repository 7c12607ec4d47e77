#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shimvfs.h"

namespace rentora {
struct context;
}

namespace rentora::testing {

class testdb;

// A VFS over the default one that fails every write after the first N with
// SQLITE_IOERR_WRITE. It is the default VFS while it lives.
class faultvfs {
public:
    faultvfs();
    ~faultvfs();
    faultvfs(const faultvfs&) = delete;
    faultvfs& operator=(const faultvfs&) = delete;

    // Lets `n` writes through, then fails all later ones; -1 fails none.
    void failafter(long n) {
        limit_ = n;
        writes_ = 0;
        tripped_ = false;
    }
    long writes() const { return writes_; }
    bool tripped() const { return tripped_; }

    // Called by the VFS for every write: false makes that write fail.
    bool allow();

private:
    shimvfs shim_;
    long limit_ = -1;
    long writes_ = 0;
    bool tripped_ = false;
};

// Every row of the nine tables, in row order: the whole state of a file.
std::vector<std::string> dumpstate(testdb& db);
// True when PRAGMA integrity_check says ok.
bool integrity_ok(testdb& db);

struct faultresult {
    int runs = 0;                       // how many failure points were tried
    int before = 0;                     // runs that left the state from before the action
    int after = 0;                      // runs that left the state from after it
    std::vector<std::string> problems;  // runs that left anything else
};

// Runs `action` once on a copy of `fixture` to learn the state after it, then
// again on a fresh copy for every N with the Nth write failing, until a run
// meets no fault. Each run must leave the file intact and in exactly the state
// from before or from after the action.
faultresult faultrun(testdb& fixture, const std::function<void(context&)>& action);

}  // namespace rentora::testing
