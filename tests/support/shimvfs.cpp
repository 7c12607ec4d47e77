/*
 * Registers a VFS that stands in front of the current default and forwards to it, except for the
 * open call and, if given, the delete call that its user supplies. The real VFS and the user's
 * object travel in pAppData, where the static functions real and owner find them again from the
 * bare pointer SQLite passes. Construction makes the shim the default and destruction gives the
 * place back.
 */
#include "shimvfs.h"

#include <sqlcipher/sqlite3.h>

namespace rentora::testing {

namespace {

sqlite3_vfs* realvfs(sqlite3_vfs* v) { return shimvfs::real(v); }

// Used when the caller supplies no delete. Like the other forwards, it passes the real VFS as
// first argument, since a VFS may look up its own data there.
int v_delete(sqlite3_vfs* v, const char* name, int sync) { return realvfs(v)->xDelete(realvfs(v), name, sync); }
int v_access(sqlite3_vfs* v, const char* name, int flags, int* out) {
    return realvfs(v)->xAccess(realvfs(v), name, flags, out);
}
int v_full(sqlite3_vfs* v, const char* name, int n, char* out) {
    return realvfs(v)->xFullPathname(realvfs(v), name, n, out);
}
void* v_dlopen(sqlite3_vfs* v, const char* name) { return realvfs(v)->xDlOpen(realvfs(v), name); }
void v_dlerror(sqlite3_vfs* v, int n, char* out) { realvfs(v)->xDlError(realvfs(v), n, out); }
void (*v_dlsym(sqlite3_vfs* v, void* h, const char* s))(void) { return realvfs(v)->xDlSym(realvfs(v), h, s); }
void v_dlclose(sqlite3_vfs* v, void* h) { realvfs(v)->xDlClose(realvfs(v), h); }
int v_random(sqlite3_vfs* v, int n, char* out) { return realvfs(v)->xRandomness(realvfs(v), n, out); }
int v_sleep(sqlite3_vfs* v, int us) { return realvfs(v)->xSleep(realvfs(v), us); }
int v_time(sqlite3_vfs* v, double* out) { return realvfs(v)->xCurrentTime(realvfs(v), out); }
int v_lasterr(sqlite3_vfs* v, int n, char* out) {
    return realvfs(v)->xGetLastError ? realvfs(v)->xGetLastError(realvfs(v), n, out) : 0;
}
int v_time64(sqlite3_vfs* v, sqlite3_int64* out) { return realvfs(v)->xCurrentTimeInt64(realvfs(v), out); }

}  // namespace

// The default found here may be another shim; shims then stack and must be destroyed in reverse
// order.
shimvfs::shimvfs(const char* name, void* owner, const shimcalls& calls)
    : real_(sqlite3_vfs_find(nullptr)), vfs_(new sqlite3_vfs{}) {
    // Slot 0 is read by real, slot 1 by owner. The file size below covers both records: 40 bytes
    // for the caller's and 120 for the real one would make 160.
    auto* app = new void* [2] { real_, owner };
    *vfs_ = sqlite3_vfs{2,
                        calls.filesize + real_->szOsFile,
                        real_->mxPathname,
                        nullptr,
                        name,
                        app,
                        calls.open,
                        calls.remove != nullptr ? calls.remove : v_delete,
                        v_access,
                        v_full,
                        v_dlopen,
                        v_dlerror,
                        v_dlsym,
                        v_dlclose,
                        v_random,
                        v_sleep,
                        v_time,
                        v_lasterr,
                        v_time64,
                        nullptr,
                        nullptr,
                        nullptr};
    sqlite3_vfs_register(vfs_, 1);
}

shimvfs::~shimvfs() {
    sqlite3_vfs_unregister(vfs_);
    // SQLite picks an arbitrary new default when the default is unregistered, so the old one is
    // named again.
    sqlite3_vfs_register(real_, 1);
    delete[] static_cast<void**>(vfs_->pAppData);
    delete vfs_;
}

sqlite3_vfs* shimvfs::real(sqlite3_vfs* v) { return static_cast<sqlite3_vfs*>(static_cast<void**>(v->pAppData)[0]); }

void* shimvfs::owner(sqlite3_vfs* v) { return static_cast<void**>(v->pAppData)[1]; }

}  // namespace rentora::testing
