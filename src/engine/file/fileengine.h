#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "data/dbconn.h"
#include "engine/file/fileindex.h"
#include "engine/file/index.h"
#include "engine/file/pageone.h"

struct sqlite3;

namespace rentora {

// How a file is opened.
struct fileopening {
    cipherformat format = cipherformat::current;
    // The engine's guards against a file made to attack it, and the checks and
    // syncs every connection of the program runs with (see engine_defences).
    bool guarded = true;
    // Reads the schema at once, so that a journal left by a crash is rolled back here.
    bool probe = false;
    // Asked while another program holds the file; none gives up at once.
    int (*busy)(void*, int) = nullptr;
    void* busyarg = nullptr;
    // Temporary data in files, not in memory (see fileopener::usetempfiles).
    bool tempfiles = false;
};

// The engine of cd.mdb: SQLCipher, in this process.
class fileengine final : public dbconn, public fileonly {
public:
    // Opens and keys a file with its raw key; throws dberror.
    static std::shared_ptr<fileengine> open(const std::filesystem::path& path, const std::string& rawkey,
                                            const fileopening& how);
    // A new, empty file (already there, of no bytes), keyed with the passphrase
    // itself: it has no salt to derive a raw key from yet.
    static std::shared_ptr<fileengine> create(const std::filesystem::path& path, const std::string& password);
    // A scratch database in memory, of no key.
    static std::shared_ptr<fileengine> scratch();
    ~fileengine() override;

    std::unique_ptr<dbcursor> prepare(const std::string& sql, const dbparams& params) override;
    int execute(const std::string& sql, const dbparams& params = {}) override;
    void check(const std::string& sql) override { filecheck(sql); }
    long long insert(const std::string& sql, const dbparams& params) override;
    const char* words(const dbsql& statement) const override { return statement.file; }
    std::string columnlist(const std::string&) const override { return "*"; }
    std::unique_ptr<dbcursor> tablerows(const std::string& table, const std::string& rest,
                                        const dbparams& params) override;
    // One writer at a time whatever the scope: the file has no row locks.
    void beginwrite(writescope scope = writescope::shop) override;
    void beginread() override;
    void commit() override;
    void rollback() override;
    void touch() override;
    bool hastable(const std::string& name) override;
    const char* unkept(const std::string&) const override { return nullptr; }
    void rowids_copied(const std::string&) override {}
    nameindex& names() override { return names_; }
    fileengine* file() override { return this; }
    // The engine of a connection to a file, for the store and the tests; none on a server.
    static fileengine* of(dbconn& conn) { return dynamic_cast<fileengine*>(&conn); }

    // What a file alone can do.
    // Encrypts the whole file again with another raw key, in place.
    void rekey(const std::string& rawkey);
    // The index of names lives in the file's own tables (index.h).
    void attach_index() override;
    void detach_index() override;
    bool has_index();
    void pause_index();
    bool index_stale();
    void drop_index() override;
    void rebuild_index() override;
    // Through a rawfile of this connection (rawfile.h).
    bool rawsize(std::uint64_t& bytes) override;
    bool rawread(void* buffer, std::size_t bytes, std::uint64_t offset) override;
    // From now on this connection keeps the engine's temporary data (an index's
    // sort, a statement's journal) in temporary files, or again where the engine
    // keeps it by default: for a long operation on a connection opened before it
    // began. Outside a transaction only. True when they were in files before.
    bool usetempfiles(bool files) override;

    // The engine's own handle, for the name search's statements and for tests.
    sqlite3* handle() const { return db_; }

    // What lets a connection stay open for the next action (dbengine.h).
    // Ends what an action left: a statement still running is reset, an open
    // transaction rolled back. False when the connection is not to be used
    // again: it failed, or its set-up was changed.
    bool settle();
    // Before a kept connection serves another action: a connection opened
    // while the file had no current index of names takes it up once the
    // file has one.
    void resume();
    // True while the file's salt is the one it had at the open: a file of
    // another salt copied over it in place needs a connection (and checks)
    // of its own. Read through the connection's own descriptor.
    bool samesalt() const;

private:
    explicit fileengine(sqlite3* db) : db_(db) {}
    void filecheck(const std::string& sql);
    void noteindex();
    std::string salt() const;
    sqlite3* db_ = nullptr;
    fileindex names_{*this};
    std::string salt_;
    bool failed_ = false;    // an engine error other than a refused row, a busy file or a wrong statement
    bool changed_ = false;   // the index's set-up of the connection was taken off or paused, or the key changed
    bool indexing_ = false;  // the temporary trigger that indexes each write is there
};

// The kind of failure an engine result code means; a file that cannot be
// opened is missing only when it is not there.
dberror::kind engine_kind(int rc, bool file_exists);
// Throws the dberror that matches an engine result code.
[[noreturn]] void raise_engine(sqlite3* db, int rc, const std::string& context);
// One statement on a connection through the engine's own cursor, raising its
// reason as a dberror: for the index of names, which is given the connection's
// handle (its functions and triggers run on it) rather than the engine.
std::unique_ptr<dbcursor> engine_cursor(sqlite3* db, const std::string& sql, const dbparams& params = {});
// The same, run to its end.
void engine_run(sqlite3* db, const std::string& sql, const dbparams& params = {});

// The engine's own guards against a file made to attack it, set on every
// connection before its first statement: no writes to the schema or to a
// full-text index's own tables but through the engine, no function of the
// program run from a file's views or triggers unless it is harmless, every
// cell's size checked as it is read, and limits that fit the program's own statements.
void engine_defences(sqlite3* db);

// True while files are read and written by the engine's own file-system layer
// alone: one put over it (the tests' fault injection) may go away while a
// connection is kept, so only the engine's own one keeps them.
bool engine_files_only();

}  // namespace rentora
