#pragma once

// The frame of a test VFS put over the engine's default one: what the test
// VFS makes its own, and everything else passed straight through.
struct sqlite3_vfs;
struct sqlite3_file;

namespace rentora::testing {

struct shimcalls {
    int filesize;  // the test VFS's file object; the default one's follows it
    int (*open)(sqlite3_vfs*, const char* name, sqlite3_file*, int flags, int* outflags);
    int (*remove)(sqlite3_vfs*, const char* name, int sync) = nullptr;  // null: the default's own
};

// Registered as the default VFS while it lives, the one before it after.
class shimvfs {
public:
    shimvfs(const char* name, void* owner, const shimcalls& calls);
    ~shimvfs();
    shimvfs(const shimvfs&) = delete;
    shimvfs& operator=(const shimvfs&) = delete;

    // From inside a call of the VFS: the default VFS below, and the owner given.
    static sqlite3_vfs* real(sqlite3_vfs* v);
    static void* owner(sqlite3_vfs* v);

private:
    sqlite3_vfs* real_;
    sqlite3_vfs* vfs_;
};

}  // namespace rentora::testing
