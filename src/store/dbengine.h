#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/dbconn.h"
#include "engine/file/pageone.h"
#include "engine/server/serversettings.h"

namespace rentora {

class fileengine;
class pgsession;

// Where a store's data lives, chosen once: when the store is made (its
// folder's cd.mdb) or when it is told to use the shop's server. The store asks
// it for every connection; the logic asks it what the data can do, never which
// engine it is.
class dbengine {
public:
    dbengine() = default;
    virtual ~dbengine() = default;
    dbengine(const dbengine&) = delete;
    dbengine& operator=(const dbengine&) = delete;

    // Opens the data, ready for statements. Throws dberror.
    virtual std::shared_ptr<dbconn> connect() = 0;
    // The data is one file: a backup copies it whole and a restore puts
    // another file in its place, instead of copying rows.
    virtual bool copied_whole() const = 0;
    // The start may have long work on the data before the login: a file of
    // the old cipher format converted, its index of names built anew. A
    // server keeps its own tables sound.
    virtual bool may_start_long() const = 0;
    // A long report reads faster split over connections of their own: the
    // file decrypts its pages on one core per connection; a server reads in one.
    virtual bool reads_in_parts() const = 0;
    // The program compacts the data itself (a file's VACUUM); a server
    // reclaims its own space.
    virtual bool compacted_by_program() const = 0;
    // An index of names a pick list could not read is marked and built anew
    // at the next start (the file's own tables); a server keeps its indexes
    // sound itself, so a pick list that cannot read them has lost the server.
    virtual bool rebuilds_names_at_start() const = 0;
    // Where the server is; none for a file.
    virtual const serversettings* server() const = 0;
};

// How long a file held by another program is waited for: one wait per action.
// Once a wait has run out, every other wait of the store in the next `quiet_ms`
// gives up at once, so that an action that opens the file several times makes
// the user wait once and then shows its message.
struct busypolicy {
    int wait_ms = 2000;
    int quiet_ms = 1000;
};

// The connections to the folder's cd.mdb that stay open between actions.
// Each action ends with nothing pending on its connection (no statement
// running, no transaction open), so between actions it holds no lock and
// the next one reads what is committed then; one is taken again only while
// it still reads the file at the folder's cd.mdb.
struct keptfiles;

// Opens the database files of one password: the folder's cd.mdb as the
// store's data, and any other file (a backup, a copy being checked), on a
// server too. The SQLCipher keys are derived once per file salt and kept.
class fileopener final : public dbengine {
public:
    fileopener(std::filesystem::path main, const std::string& password);
    ~fileopener() override;

    // A connection to cd.mdb kept open from an earlier action when there is
    // one free and it still fits the file, else one opened now (and then kept).
    std::shared_ptr<dbconn> connect() override;
    bool copied_whole() const override { return true; }
    bool may_start_long() const override { return true; }
    bool reads_in_parts() const override { return true; }
    bool compacted_by_program() const override { return true; }
    bool rebuilds_names_at_start() const override { return true; }
    const serversettings* server() const override { return nullptr; }

    // Opens a file with this password: its first page checked before the
    // engine reads it. Throws dberror.
    std::shared_ptr<dbconn> open(const std::filesystem::path& path);
    // The raw SQLCipher key for a file salt: PBKDF2 runs once per salt and
    // format, not per open.
    std::string rawkey(const std::string& salt, cipherformat format);
    std::size_t derivations() const {
        const std::lock_guard lock(keylock_);
        return derivations_;
    }
    // Takes over the keys another opener of the same password has derived.
    void adoptkeys(const fileopener& other);
    // Forgets the keys, leaving nothing of them in freed memory: the password changed.
    void wipekeys();

    void setbusy(busypolicy p) { busy_ = p; }
    // Connections opened from now on, and those kept from earlier actions,
    // keep the engine's temporary data (the sorts of an index rebuild, a
    // VACUUM's copy) in temporary files rather than in memory: for the long
    // operations of a tool, whose first steps (an upgrade's check) have
    // already opened the connection the long one then takes.
    void usetempfiles();
    std::size_t busywaits() const { return busywaits_.load(); }

    // No connection kept until now is taken again: the program put another
    // file in place of cd.mdb, or encrypted it with another key.
    void forget_connections();
    // How many times cd.mdb itself has been opened, for tests.
    std::size_t mainopens() const { return mainopens_.load(); }

private:
    std::filesystem::path main_;
    std::shared_ptr<keptfiles> kept_;
    std::atomic<std::size_t> mainopens_{0};
    int folder_ = -1;              // the folder of cd.mdb, opened only to look its entry up
    const std::string& password_;  // the store's, which outlives this
    // The backup's worker checks its copy through this opener while the
    // window's thread opens cd.mdb: the keys are shared between them.
    mutable std::mutex keylock_;
    std::map<std::string, std::string> keys_;
    std::size_t derivations_ = 0;
    busypolicy busy_;
    bool tempfiles_ = false;
    // Waits are counted from whichever thread the engine calls back on: a
    // backup's copy runs beside the thread the windows are on.
    std::atomic<std::size_t> busywaits_{0};
    std::atomic<long long> givenup_ms_{-1};  // steady time at which the last wait ran out
    static int onbusy(void* self, int count);
    // Opens and keys a file of a known format; `probe` reads the schema at once.
    std::shared_ptr<dbconn> open(const std::filesystem::path& path, const std::string& salt, cipherformat format,
                                 bool probe);
};

// The shop's server: its connections stay open between actions, and one is
// free when the pool alone holds it.
class serverpool final : public dbengine {
public:
    explicit serverpool(serversettings where);
    ~serverpool() override;

    std::shared_ptr<dbconn> connect() override;
    bool copied_whole() const override { return false; }
    bool may_start_long() const override { return false; }
    bool reads_in_parts() const override { return false; }
    bool compacted_by_program() const override { return false; }
    bool rebuilds_names_at_start() const override { return false; }
    const serversettings* server() const override { return &where_; }

private:
    serversettings where_;
    std::vector<std::shared_ptr<pgsession>> sessions_;
};

}  // namespace rentora
