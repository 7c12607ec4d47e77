#pragma once
// One counter PC in a test of several counters on the throwaway server: a
// store of its own on the server the testdb uses, its own session and ports.
#include <string>
#include <utility>

#include "testdb.h"

namespace rentora::testing {

struct counterpc {
    store db;
    session shared;
    recordingmsg msg;
    fixedclock clock;
    scriptedfolders folders;
    context ctx{db, shared, msg, clock, folders};

    // Logged in as `as`: the testdb's own session, for one whose account row counts.
    counterpc(testdb& t, session as) : db(t.folder(), testdb::dbpassword, pwcost::minimum()), shared(std::move(as)) {
        db.useserver(*t.db().server());
    }
    // Logged in as the senior by name.
    explicit counterpc(testdb& t) : counterpc(t, byname(testdb::admin)) {}

private:
    static session byname(const std::string& name) {
        session s;
        s.curadmin = name;
        return s;
    }
};

}  // namespace rentora::testing
