/*
 * Passes SQLite's file calls to the real VFS and tells the disc of those that change what a power
 * cut would leave. v_open places the real file behind a powerfile and installs the method table;
 * from then on the f_ functions find the real file, the owner and the disc through that record.
 * The real call comes first and the disc hears of it only on success, so its model follows the
 * real files. Without a disc the calls are still forwarded, and onlock still works.
 */
#include "powervfs.h"

#include <sqlcipher/sqlite3.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "powerdisc.h"

namespace rentora::testing {

namespace {

// SQLite allocates this as raw memory and runs no constructor or destructor: v_open sets the
// fields and f_close frees the path. `base` must stay first, because SQLite's file pointer is cast
// to this type.
struct powerfile {
    sqlite3_file base;
    sqlite3_file* real;
    powervfs* owner;
    int id;            // the disc's number for the file, or -1
    bool syncsfolder;  // a new journal: its first sync also syncs its folder
    std::string* path;
};

powerfile* pf(sqlite3_file* f) { return reinterpret_cast<powerfile*>(f); }
sqlite3_file* real(sqlite3_file* f) { return pf(f)->real; }
powerdisc* discof(sqlite3_file* f) { return pf(f)->owner->disc(); }

int f_close(sqlite3_file* f) {
    const int rc = real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
    delete pf(f)->path;
    pf(f)->path = nullptr;
    return rc;
}
int f_read(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
    return real(f)->pMethods->xRead(real(f), buf, n, off);
}
int f_write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    const int rc = real(f)->pMethods->xWrite(real(f), buf, n, off);
    if (rc == SQLITE_OK && discof(f) != nullptr) {
        discof(f)->wrote(pf(f)->id, off, static_cast<const char*>(buf), static_cast<std::size_t>(n));
    }
    return rc;
}
int f_truncate(sqlite3_file* f, sqlite3_int64 size) {
    const int rc = real(f)->pMethods->xTruncate(real(f), size);
    if (rc == SQLITE_OK && discof(f) != nullptr) discof(f)->truncated(pf(f)->id, size);
    return rc;
}
int f_sync(sqlite3_file* f, int flags) {
    const int rc = real(f)->pMethods->xSync(real(f), flags);
    if (rc == SQLITE_OK && discof(f) != nullptr) {
        discof(f)->synced(pf(f)->id);
        // The file and its folder are noted as separate steps, so a cut can fall between them,
        // with the journal's bytes synced but its name not yet.
        if (pf(f)->syncsfolder && pf(f)->id >= 0) {
            discof(f)->syncedfolder(std::filesystem::path(*pf(f)->path).parent_path());
        }
    }
    // Cleared only after a successful sync; a failed one leaves the folder sync due at the next
    // try.
    if (rc == SQLITE_OK) pf(f)->syncsfolder = false;
    return rc;
}
int f_size(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int f_lock(sqlite3_file* f, int l) {
    const int rc = real(f)->pMethods->xLock(real(f), l);
    // Called for refused requests too, so a test sees SQLITE_BUSY here.
    if (pf(f)->owner->onlock) pf(f)->owner->onlock(l, rc);
    return rc;
}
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
int f_fetch(sqlite3_file*, sqlite3_int64 off, int n, void** pp) {
    // No memory-mapped pages: every change must pass through f_write.
    *pp = nullptr;
    (void)off;
    (void)n;
    // Success with a null page makes SQLite fall back to reading through xRead.
    return SQLITE_OK;
}
int f_unfetch(sqlite3_file* f, sqlite3_int64 off, void* p) { return real(f)->pMethods->xUnfetch(real(f), off, p); }

// Version 3 announces the shared-memory and fetch calls, so the real file's table must have the
// ones forwarded here.
const sqlite3_io_methods methods = {
    3,         f_close,  f_read,   f_write,  f_truncate, f_sync,       f_size,     f_lock,  f_unlock,  f_check,
    f_control, f_sector, f_device, f_shmmap, f_shmlock,  f_shmbarrier, f_shmunmap, f_fetch, f_unfetch,
};

sqlite3_vfs* realvfs(sqlite3_vfs* v) { return shimvfs::real(v); }
powervfs* owner(sqlite3_vfs* v) { return static_cast<powervfs*>(shimvfs::owner(v)); }

int v_open(sqlite3_vfs* v, const char* name, sqlite3_file* f, int flags, int* outflags) {
    auto* p = pf(f);
    // The real file begins right after this record, in the extra room the shim asks for in the
    // file size.
    p->real = reinterpret_cast<sqlite3_file*>(p + 1);
    p->owner = owner(v);
    p->id = -1;
    p->syncsfolder = false;
    p->path = nullptr;
    // Zeroed so that pMethods reads as null if the real open fails before setting it.
    std::memset(p->real, 0, static_cast<std::size_t>(realvfs(v)->szOsFile));
    const int rc = realvfs(v)->xOpen(realvfs(v), name, p->real, flags, outflags);
    // SQLite calls xClose whenever pMethods is set, even after a failed open. Mirroring the real
    // file's pointer gives it a close exactly when there is one to do.
    p->base.pMethods = p->real->pMethods != nullptr ? &methods : nullptr;
    // A temporary file has no name: it keeps id -1 and no path.
    if (rc == SQLITE_OK && name != nullptr && p->base.pMethods != nullptr) {
        p->path = new std::string(name);
        if (powerdisc* disc = p->owner->disc()) p->id = disc->opened(name);
        const int journal = SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_MASTER_JOURNAL | SQLITE_OPEN_WAL;
        // A main journal opened with the create flag qualifies; a main database opened with it
        // does not.
        p->syncsfolder = (flags & SQLITE_OPEN_CREATE) != 0 && (flags & journal) != 0;
    }
    return rc;
}
int v_delete(sqlite3_vfs* v, const char* name, int sync) {
    const int rc = realvfs(v)->xDelete(realvfs(v), name, sync);
    if (rc == SQLITE_OK && owner(v)->disc() != nullptr) {
        owner(v)->disc()->removed(name);
        // The engine asks for a folder sync through this bit. Until it is noted, a cut may bring
        // the removed name back, and a journal that returns can undo a commit.
        if ((sync & 1) != 0) owner(v)->disc()->syncedfolder(std::filesystem::path(name).parent_path());
    }
    return rc;
}

}  // namespace

// disc_ is declared before shim_, so it is set before the VFS is registered, and the VFS is
// unregistered before disc_ goes.
powervfs::powervfs(powerdisc* disc)
    : disc_(disc), shim_("rentora-power", this, {static_cast<int>(sizeof(powerfile)), v_open, v_delete}) {}

}  // namespace rentora::testing
