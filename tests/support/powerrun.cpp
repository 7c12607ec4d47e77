/*
 * Cuts the power at each step of an action and checks what the next start would find. powerrun
 * copies a fixture's folder, reads its state, runs the action through powercut::run, reads the
 * state again, then has powercut::check restore every cut and compare it with those two readings.
 * reopen turns a folder into a list of lines, so whole databases compare with ==. The keyring
 * passes from one reopening to the next, and the steps must keep this order because check
 * overwrites the folder.
 */
#include "powerrun.h"

#include <sqlcipher/sqlite3.h>

#include <cstdlib>

#include "data/dbconn.h"
#include "data/dberror.h"
#include "data/settings.h"
#include "store/schema.h"
#include "testdb.h"

namespace rentora::testing {

namespace fs = std::filesystem;

// Fixed rather than random, so a seed named in a problem stands for the same draw in the next run.
const std::vector<unsigned>& powerseeds() {
    static const std::vector<unsigned> seeds = {0, 1, 2, 3, 4, 5, 6, 7};
    return seeds;
}

// In what check returns, before, after and the problems add up to cuts times seeds: 10 cuts and 8
// seeds give 80. powerrun may add further problems on top.
std::string powerresult::summary(const std::string& what) const {
    return "power: " + what + ": " + std::to_string(cuts) + " cut points x " + std::to_string(seeds) +
           " seeds: " + std::to_string(before) + " as before, " + std::to_string(after) + " as after, " +
           std::to_string(problems.size()) + " unsound";
}

// The store is made at the first request for a password and serves here only to hold keys. The map
// owns it by pointer, so the reference stays good as more passwords are added.
store& keyring::of(const std::string& password) {
    auto& s = stores_[password];
    if (!s) s = std::make_unique<store>(fs::temp_directory_path(), password, pwcost::minimum());
    return *s;
}

std::vector<std::string> reopen(const fs::path& folder, keyring& keys) {
    return reopen(folder, read_db_password(folder), keys);
}

// Only the first row of the integrity check is kept. A table's heading is pushed before the test
// for its presence, so a missing table reads the same as an empty one.
std::vector<std::string> reopen(const fs::path& folder, const std::string& password, keyring& keys) {
    store s(folder, password, pwcost::minimum());
    s.adoptkeys(keys.of(password));
    std::vector<std::string> out;
    {
        auto conn = s.connect();
        dbstmt check(*conn, "pragma integrity_check");
        check.step();
        out.push_back("integrity: " + check.get(0).value_or("<null>"));
        for (const auto& t : schema_tables()) {
            out.push_back("[" + t.name + "]");
            // A file written before a table was added lacks it until its upgrade.
            if (t.added && !dbstmt(*conn, "select 1 from sqlite_master where name = ?", {dbvalue(t.name)}).step())
                continue;
            dbstmt q(*conn, "select " + cols(t.name) + " from " + quoteid(t.name) + " order by rowid");
            while (q.step()) {
                std::string row;
                for (int i = 0; i < q.columns(); ++i) row += (i ? "|" : "") + q.get(i).value_or("<null>");
                out.push_back(std::move(row));
            }
        }
    }
    // Hands back any key this opening had to derive, for the next one to adopt.
    keys.of(password).adoptkeys(s);
    return out;
}

powercut::powercut(const std::vector<fs::path>& folders) {
    for (const auto& f : folders) disc_.watch(f);
}

void powercut::run(const std::function<void()>& action) {
    // Must stand before the action opens its connections: SQLite picks the default VFS at opening.
    powervfs vfs(&disc_);
    disc_.arm(powerseeds());
    try {
        action();
    } catch (...) {
        disc_.disarm();
        throw;
    }
    disc_.disarm();
}

powerresult powercut::check(const std::function<std::string()>& verdict) {
    powerresult r;
    r.cuts = disc_.cuts();
    r.seeds = disc_.seeds().size();
    for (std::size_t at = 0; at < disc_.cuts(); ++at) {
        for (std::size_t s = 0; s < disc_.seeds().size(); ++s) {
            powerdisc::restore(disc_.cut(at, s));
            const std::string found = verdict();
            if (found == "before") {
                ++r.before;
            } else if (found == "after") {
                ++r.after;
            } else {
                // Cut 0 has no step behind it; cut 3 follows step(2).
                r.problems.push_back("cut " + std::to_string(at) + " (" +
                                     (at == 0 ? std::string("before the first step") : "after " + disc_.step(at - 1)) +
                                     "), seed " + std::to_string(disc_.seeds()[s]) + ": " + found);
            }
        }
    }
    return r;
}

powerresult powerrun(testdb& fixture, const std::function<void(context&)>& action) {
    // The next start takes the password from rentora.ini, as a shop's does.
    unsetenv("RENTORA_DB_PASSWORD");
    testdb work(testdb::contents::nothing);
    for (const auto& entry : fs::directory_iterator(fixture.folder())) {
        // copy_file throws if the target exists, so the work folder has to start empty.
        if (entry.is_regular_file()) fs::copy_file(entry.path(), work.folder() / entry.path().filename());
    }
    work.db().adoptkeys(fixture.db());
    work.shared = fixture.shared;
    work.clock.date = fixture.clock.date;
    work.folders.answers = fixture.folders.answers;
    keyring keys;
    keys.of(fixture.db().password()).adoptkeys(fixture.db());
    const auto before = reopen(work.folder(), keys);

    powercut cut({work.folder()});
    cut.run([&] { action(work.ctx()); });
    // Read before check, whose first restore replaces the files the action left.
    const auto after = reopen(work.folder(), keys);
    auto verdict = [&]() -> std::string {
        try {
            const auto state = reopen(work.folder(), keys);
            if (state.front() != "integrity: ok") return state.front();
            // An action that changes nothing makes both states equal, and every sound cut then
            // counts as before.
            if (state == before) return "before";
            if (state == after) return "after";
            return "a state from neither before nor after the action";
        } catch (const dberror& e) {
            return std::string("the file does not open: ") + e.what();
        }
    };
    powerresult r = cut.check(verdict);
    // Once the action has returned, its success has been shown: every disc
    // must hold it then.
    if (after != before) {
        // With 5 cuts the last is number 4, after the final step. Seed 0 is the strictest here,
        // since it keeps only what was synced.
        const std::size_t last = cut.disc().cuts() - 1;
        for (std::size_t s = 0; s < r.seeds; ++s) {
            powerdisc::restore(cut.disc().cut(last, s));
            if (verdict() != "after") {
                r.problems.push_back("seed " + std::to_string(cut.disc().seeds()[s]) +
                                     ": the action had returned, yet the next start finds it undone");
            }
        }
    }
    return r;
}

}  // namespace rentora::testing
