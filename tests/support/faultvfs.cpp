/*
 * Repeats an action with its writes failing from a later point each time, and checks that either
 * the whole change or none of it is left. A VFS shim wraps each file it opens and hands calls to
 * the real one, but a write must first get leave from the faultvfs; on the server a statement tap
 * asks the same question. faultrun records the state before and after an undisturbed run, then
 * raises the limit by one on a new copy each time until a run ends with no write refused.
 */
#include "faultvfs.h"

#include <sqlcipher/sqlite3.h>

#include <cstring>
#include <new>

#include "engine/server/serverengine.h"
#include "store/schema.h"
#include "store/transfer.h"
#include "testdb.h"

namespace rentora::testing {

namespace {

// SQLite knows this only as a sqlite3_file pointer and the f_ functions cast it back, so base must
// stay the first member.
struct faultfile {
    sqlite3_file base;
    sqlite3_file* real;
    faultvfs* owner;
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<faultfile*>(f)->real; }

int f_close(sqlite3_file* f) {
    int rc = real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
    return rc;
}
int f_read(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
    return real(f)->pMethods->xRead(real(f), buf, n, off);
}
int f_write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    // Refused before the real file is touched, so no part of the block is written and SQLite sees
    // an ordinary write error.
    if (!reinterpret_cast<faultfile*>(f)->owner->allow()) return SQLITE_IOERR_WRITE;
    return real(f)->pMethods->xWrite(real(f), buf, n, off);
}
// Truncating and syncing, like the rest of the calls below, are passed on without being counted or
// refused.
int f_truncate(sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
int f_sync(sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
int f_size(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int f_lock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int f_unlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int f_check(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int f_control(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int f_sector(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int f_device(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int f_shmmap(sqlite3_file* f, int pg, int sz, int ext, void volatile** pp) {
    return real(f)->pMethods->xShmMap(real(f), pg, sz, ext, pp);
}
int f_shmlock(sqlite3_file* f, int off, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), off, n, flags);
}
void f_shmbarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int f_shmunmap(sqlite3_file* f, int del) { return real(f)->pMethods->xShmUnmap(real(f), del); }
int f_fetch(sqlite3_file* f, sqlite3_int64 off, int n, void** pp) {
    return real(f)->pMethods->xFetch(real(f), off, n, pp);
}
int f_unfetch(sqlite3_file* f, sqlite3_int64 off, void* p) { return real(f)->pMethods->xUnfetch(real(f), off, p); }

// Filled by position, so the order must follow sqlite3_io_methods. Version 3 tells SQLite that the
// shared memory and fetch entries are present.
const sqlite3_io_methods methods = {
    3,         f_close,  f_read,   f_write,  f_truncate, f_sync,       f_size,     f_lock,  f_unlock,  f_check,
    f_control, f_sector, f_device, f_shmmap, f_shmlock,  f_shmbarrier, f_shmunmap, f_fetch, f_unfetch,
};

sqlite3_vfs* realvfs(sqlite3_vfs* v) { return shimvfs::real(v); }
faultvfs* owner(sqlite3_vfs* v) { return static_cast<faultvfs*>(shimvfs::owner(v)); }

int v_open(sqlite3_vfs* v, const char* name, sqlite3_file* f, int flags, int* outflags) {
    auto* ff = reinterpret_cast<faultfile*>(f);
    // The real file's own structure lies directly behind this one in the same allocation.
    ff->real = reinterpret_cast<sqlite3_file*>(ff + 1);
    ff->owner = owner(v);
    // Zeroed so that an open that fails early leaves pMethods null instead of stray bytes, which
    // the test below depends on.
    std::memset(ff->real, 0, static_cast<std::size_t>(realvfs(v)->szOsFile));
    const int rc = realvfs(v)->xOpen(realvfs(v), name, ff->real, flags, outflags);
    // SQLite closes a file whenever its methods are set, even after a failed open, so they are set
    // exactly when the real file has some.
    ff->base.pMethods = ff->real->pMethods != nullptr ? &methods : nullptr;
    return rc;
}
// On the server every write is a moment the server can go away at; only a
// write, as on the file, where nothing but a write can fail.
bool server_tap(void* owner, const tapped& st) { return !st.write || static_cast<faultvfs*>(owner)->allow(); }

}  // namespace

faultvfs::faultvfs() : shim_("rentora-fault", this, {static_cast<int>(sizeof(faultfile)), v_open}) {
    set_statement_tap(server_tap, this);
}

// The tap holds a pointer to this object and must be gone before the object is.
faultvfs::~faultvfs() { set_statement_tap(nullptr, nullptr); }

// Leave for one write; a negative limit refuses nothing. With a limit of 2 two writes pass and the
// third is refused, and so is each later one, since a refused write isn't counted: the disk stays
// dead, even for a rollback.
bool faultvfs::allow() {
    if (limit_ >= 0 && writes_ >= limit_) {
        tripped_ = true;
        return false;
    }
    ++writes_;
    return true;
}

std::vector<std::string> dumpstate(testdb& db) {
    std::vector<std::string> out;
    for (const auto& t : schema_tables()) {
        // The table's name goes before its rows, so that equal rows in different tables can't be
        // confused. Ordering by rowid makes two dumps comparable line by line.
        out.push_back("[" + t.name + "]");
        for (auto& r : db.rows("select " + cols(t.name) + " from " + quoteid(t.name) + " order by rowid"))
            out.push_back(std::move(r));
    }
    return out;
}

// The server keeps its own pages; what a test can check there is the rows.
bool integrity_ok(testdb& db) { return db.onserver() || db.value("pragma integrity_check") == "ok"; }

namespace {

// Puts a fresh copy of the fixture's file into `work`, with the fixture's shared
// values. The same folder serves every run, so its store derives the key once.
void copyinto(testdb& fixture, testdb& work) {
    // The action may use up folder answers or change the session and clock, so they are set again
    // before each run.
    work.shared = fixture.shared;
    work.clock.date = fixture.clock.date;
    work.clock.time = fixture.clock.time;
    work.folders.answers = fixture.folders.answers;
    work.msg.clear();
    // There is no file to copy on the server, so the rows are copied table by table.
    if (work.onserver()) return copy_all_tables(fixture.arranger(), work.arranger());
    // A journal left by a failed run would be played back into the new copy, and copy_file refuses
    // a target that already exists.
    for (const char* leftover : {"cd.mdb", "cd.mdb-journal"}) std::filesystem::remove(work.folder() / leftover);
    std::filesystem::copy_file(fixture.db().file(), work.db().file());
}

}  // namespace

faultresult faultrun(testdb& fixture, const std::function<void(context&)>& action) {
    faultresult result;
    const auto before = dumpstate(fixture);
    std::vector<std::string> after;
    // The server copy needs its tables in place to receive rows, while the file copy brings its
    // own.
    testdb work(fixture.onserver() ? testdb::contents::tables : testdb::contents::nothing);
    work.db().adoptkeys(fixture.db());
    copyinto(fixture, work);
    // The undisturbed run comes before the faultvfs exists, so nothing in it can be refused.
    action(work.ctx());
    after = dumpstate(work);
    faultvfs vfs;
    // The first n writes pass. An action of three writes trips at n = 0, 1 and 2 and completes at
    // n = 3, giving four runs; the upper bound only stops an action that would never complete.
    for (long n = 0; n < 100000; ++n) {
        copyinto(fixture, work);
        testdb* copy = &work;
        vfs.failafter(n);
        try {
            action(copy->ctx());
        } catch (...) {
            // A screen that lets a failure escape is caught by the state check below.
        }
        const bool tripped = vfs.tripped();
        // The limit is lifted before the state is read, because opening the file after a failure
        // may have to write in order to roll back.
        vfs.failafter(-1);
        ++result.runs;
        const auto state = dumpstate(*copy);
        if (!integrity_ok(*copy)) result.problems.push_back("write " + std::to_string(n) + ": integrity check failed");
        // Compared with the old state first, so an action that changes nothing counts as before
        // and leaves after at 0.
        if (state == before) {
            ++result.before;
        } else if (state == after) {
            ++result.after;
        } else {
            result.problems.push_back("write " + std::to_string(n) + ": a state from neither before nor after");
        }
        // A run with no refused write was complete, and a higher limit would only repeat it.
        if (!tripped) break;
    }
    return result;
}

}  // namespace rentora::testing
