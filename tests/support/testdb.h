#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/dbconn.h"
#include "fakes.h"
#include "shell/session.h"
#include "store/store.h"

// For a test of what only a file can do or suffer (moved away, unreadable, its
// own pages): skipped when the data lives on the server.
#define RENTORA_FILE_ONLY(t) \
    if ((t).onserver()) GTEST_SKIP() << "a property of the file, not of the server"

// For a test of what only the server's owner may do (alter the tables, replace
// the journal): skipped when the program logs in as a counter role.
#define RENTORA_OWNER_ONLY(t) \
    if ((t).ascounter()) GTEST_SKIP() << "a job of the server's owner, not of a counter"

namespace rentora::testing {

// A table's own columns as a select list, in the same words on both engines:
// a star would bring the server's rowid column along.
std::string cols(const std::string& table);

// A temporary program folder, removed again at the end of the test.
class tempfolder {
public:
    tempfolder();
    ~tempfolder();
    tempfolder(const tempfolder&) = delete;
    tempfolder& operator=(const tempfolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A fresh cd.mdb in a temporary folder, with the nine tables, the 自定义 row
// (prices 0 and 0) and one senior administrator "店长" whose login and unlock
// password are "Secret1", and whose row is the session's account. Hashes use
// the minimum work factor.
class testdb {
public:
    static constexpr const char* admin = "店长";
    static constexpr const char* adminpw = "Secret1";
    static constexpr const char* dbpassword = "jq";

    enum class contents { admin, tables, nothing };
    testdb();
    explicit testdb(contents what);

    store& db() { return *store_; }
    // True when the tests of this program run against the throwaway server
    // (RENTORA_TEST_PGHOST names its socket folder), not against a file.
    bool onserver() const { return store_->onserver(); }
    // True when the program logs in to the server as a counter role (see
    // RENTORA_TEST_COUNTER_ROLE), whose rights leave out the owner's jobs.
    bool ascounter() const { return owner_ != nullptr; }
    const std::filesystem::path& folder() const { return folder_.path(); }

    // Runs statements straight on the file, for arranging and checking.
    int exec(const std::string& sql, const dbparams& params = {});
    // Runs statements as another tool writing the file would: a plain
    // connection of the engine with the key, without the program's own
    // functions and temporary trigger. Throws when one fails.
    void exec_elsewhere(const std::vector<std::string>& statements);
    // The engine's own words for the storage class of `expr` ("integer",
    // "real", "text" or "null"): the file has typeof(), the server its types.
    std::string storedas(const std::string& expr) const;
    // One value of a query, or "<null>"; "<none>" when no row.
    std::string value(const std::string& sql, const dbparams& params = {});
    long long count(const std::string& table);
    // Every row of a query, cells joined by "|".
    std::vector<std::string> rows(const std::string& sql, const dbparams& params = {});

    // Adds one film with the given actors; numbers are given as text.
    void addfilm(const std::string& number, const std::string& name, long long stock = 5,
                 const std::vector<std::string>& actors = {});

    // The session of an account that has logged in: its stored name and its
    // row (the first row of that name); nobody when no row has it.
    void logon(const std::string& name);

    // The context a screen gets, with recording ports.
    context& ctx() { return ctx_; }
    session shared;
    recordingmsg msg;
    fixedclock clock;
    scriptedfolders folders;

    // Where the test arranges and reads: the program's own store, or on a
    // server the program logs in to as a counter role, the owner's.
    store& arranger() { return owner_ ? *owner_ : *store_; }

private:
    tempfolder folder_;
    std::unique_ptr<store> store_;
    std::unique_ptr<store> owner_;
    context ctx_;
};

}  // namespace rentora::testing
