#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "data/dbconn.h"
#include "engine/file/pageone.h"
#include "engine/server/serversettings.h"
#include "store/dbengine.h"

namespace rentora {

// Work factor of the Argon2id password hashes. The product uses libsodium's
// interactive limits; tests pass the minimum ones so that the suite stays fast.
struct pwcost {
    unsigned long long ops;
    std::size_t mem;
    static pwcost interactive();
    static pwcost minimum();
};

class dbconn;

// The first 16 bytes of a database file: the salt its keys are derived with.
std::string filesalt(const std::filesystem::path& file);

// The data of one program folder: its cd.mdb or the shop's server, its
// password, and the SQLCipher keys already derived for it. Handed to every dblink.
class store {
public:
    store(std::filesystem::path folder, std::string password, pwcost cost = pwcost::interactive());
    ~store();
    store(const store&) = delete;
    store& operator=(const store&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path file() const { return folder_ / "cd.mdb"; }
    const std::string& password() const { return password_; }
    void setpassword(std::string password);
    const pwcost& cost() const { return cost_; }

    // The raw SQLCipher key for a file salt: PBKDF2 runs once per salt and
    // format, not per open.
    std::string rawkey(const std::string& salt, cipherformat format = cipherformat::current) {
        return files_.rawkey(salt, format);
    }
    std::size_t derivations() const { return files_.derivations(); }
    // Takes over the keys another store of the same password has derived.
    void adoptkeys(const store& other) { files_.adoptkeys(other.files_); }

    // A connection ready for statements: to the file, kept open from an earlier
    // action while it still fits (dbengine.h), or one of the shop's server's.
    // Give it back with nothing pending; whatever is left is undone. Throws dberror.
    std::shared_ptr<dbconn> connect() { return engine_->connect(); }
    // Opens another file (a backup, a copy being checked) with this password.
    std::shared_ptr<dbconn> connect(const std::filesystem::path& other) { return files_.open(other); }

    // How many times cd.mdb itself was opened: its connections stay open
    // between actions, for tests.
    std::size_t fileopens() const { return files_.mainopens(); }

    void setbusy(busypolicy p) { files_.setbusy(p); }
    void usetempfiles() { files_.usetempfiles(); }
    // How many waits for a busy file have run out, for tests.
    std::size_t busywaits() const { return files_.busywaits(); }

    // From now on the data lives on the shop's server, not in cd.mdb.
    void useserver(serversettings where);
    bool onserver() const { return engine_->server() != nullptr; }
    // Where the server is; none while the data is in cd.mdb.
    const serversettings* server() const { return engine_->server(); }
    // The automatic backup of the shop's server is one counter's job at a time:
    // a token held for as long as this counter makes it, or none when another
    // counter holds it. On the file each folder makes its own.
    std::shared_ptr<void> hold_autobackup();
    // What the data can do, whichever engine holds it (dbengine.h).
    bool copied_whole() const { return engine_->copied_whole(); }
    bool may_start_long() const { return engine_->may_start_long(); }
    bool reads_in_parts() const { return engine_->reads_in_parts(); }
    bool compacted_by_program() const { return engine_->compacted_by_program(); }
    bool rebuilds_names_at_start() const { return engine_->rebuilds_names_at_start(); }
    // The data is to be made still: the folder's cd.mdb is not there (rentora-db
    // init makes it). A server's tables are checked at the login.
    bool awaits_data() const;
    // A store of its own on the same data, for another thread: the same folder,
    // password and cost, the keys derived so far, the server when the data is there.
    std::unique_ptr<store> twin() const;

    // True the first time only: a pick list that cannot read its names says
    // so once, not at every keystroke.
    bool first_pick_failure() { return !std::exchange(pickfailed_, true); }

    // While a transaction runs, every link of this store works on its connection.
    std::shared_ptr<dbconn> transaction_connection() const { return txn_; }

private:
    friend class dbtxn;
    std::filesystem::path folder_;
    std::string password_;
    pwcost cost_;
    // Declared after the password, which it reads.
    fileopener files_;
    std::unique_ptr<serverpool> server_;
    dbengine* engine_ = &files_;  // the folder's file, or the server once chosen
    std::shared_ptr<dbconn> txn_;
    bool pickfailed_ = false;
};

// One action's steps as one transaction: every link of the store joins it,
// commit() keeps them, and leaving the scope without commit() undoes them.
class dbtxn {
public:
    explicit dbtxn(store& s, writescope scope = writescope::shop);
    ~dbtxn();
    dbtxn(const dbtxn&) = delete;
    dbtxn& operator=(const dbtxn&) = delete;
    void commit();

private:
    store& store_;
    bool done_ = false;
};

}  // namespace rentora
