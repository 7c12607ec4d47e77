#pragma once

#include <string>
#include <vector>

#include "data/nameindex.h"

namespace rentora {

class dbconn;

// The server's index of names, in its own tables (serverfind.h), read and
// kept through the session's connection it belongs to.
class serverindex final : public nameindex {
public:
    explicit serverindex(dbconn& conn) : conn_(conn) {}
    std::vector<find::pick> picks(const std::string& column, const std::string& text) override;
    void rebuild(const find::rebuildprogress& progress = {}) override;
    // Names another program wrote wait in the server's own queue, emptied by
    // the commit of the transaction that filled it.
    find::indexneed need() override { return find::indexneed::catchup; }
    long catch_up(const find::rebuildprogress& progress = {}) override;
    // The server's index is read through its own indexes, which it keeps sound itself.
    bool mark_broken() override { return false; }

private:
    dbconn& conn_;
};

}  // namespace rentora
