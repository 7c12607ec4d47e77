#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/dbconn.h"
#include "data/pageone.h"
#include "data/serversettings.h"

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
class pgsession;

// The first 16 bytes of a database file: the salt its keys are derived with.
std::string filesalt(const std::filesystem::path& file);

// How long a file held by another program is waited for: one wait per action.
// Once a wait has run out, every other wait of the store in the next `quiet_ms`
// gives up at once, so that an action that opens the file several times makes
// the user wait once and then shows its message.
struct busypolicy {
    int wait_ms = 2000;
    int quiet_ms = 1000;
};

// The database file of one program folder: where it is, its password, and the
// SQLCipher keys already derived for it. Handed to every dblink.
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
    std::string rawkey(const std::string& salt, cipherformat format = cipherformat::current);
    std::size_t derivations() const { return derivations_; }
    // Takes over the keys another store of the same password has derived.
    void adoptkeys(const store& other);

    // Opens the file, or takes a free connection to the shop's server, ready for
    // statements. Throws dberror.
    std::shared_ptr<dbconn> connect();
    // Opens another file (a backup, a copy being checked) with this password.
    std::shared_ptr<dbconn> connect(const std::filesystem::path& other);

    void setbusy(busypolicy p) { busy_ = p; }
    // How many waits for a busy file have run out, for tests.
    std::size_t busywaits() const { return busywaits_; }

    // From now on the data lives on the shop's server, not in cd.mdb.
    void useserver(serversettings where);
    bool onserver() const { return server_.has_value(); }
    const std::optional<serversettings>& server() const { return server_; }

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
    std::map<std::string, std::string> keys_;
    std::size_t derivations_ = 0;
    std::shared_ptr<dbconn> txn_;
    std::optional<serversettings> server_;
    // Connections to the server stay open between actions: one is free when the
    // store alone holds it.
    std::vector<std::shared_ptr<pgsession>> sessions_;
    busypolicy busy_;
    bool pickfailed_ = false;
    std::size_t busywaits_ = 0;
    long long givenup_ms_ = -1;  // steady time at which the last wait ran out
    static int onbusy(void* self, int count);
    // Opens and keys a file of a known format; `probe` reads the schema at once.
    std::shared_ptr<dbconn> open(const std::filesystem::path& path, const std::string& salt, cipherformat format,
                                 bool probe);
    void wipekeys();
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
