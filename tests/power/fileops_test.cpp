// The file operations with the power cut at each of their steps: the next
// start finds a working file that opens with the password of rentora.ini, an
// older backup whole until a newer one is whole in its place, and never half
// a file under a final name.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <iterator>

#include "counter/counter.h"
#include "data/dberror.h"
#include "data/settings.h"
#include "powerrun.h"
#include "shell/backup.h"
#include "store/dblink.h"
#include "store/demo.h"
#include "store/maintenance.h"
#include "testdb.h"

namespace rentora::testing {
namespace {

namespace fs = std::filesystem;

// What the verdicts of one operation compare with: the working file's and
// the other folder's states from before, and a ring of keys for both.
std::string slurpfile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct scene {
    testdb t;          // the program's folder
    testdb elsewhere;  // the folder the user picks
    keyring keys;
    std::vector<std::string> working, picked;

    scene() {
        t.addfilm("F1", "英雄", 5);
        t.exec("insert into 客户 (客户号, 客户姓名, 电话, \"OICQ\", \"Email\") values ('1', '张三', '', '', '')");
        elsewhere.addfilm("B1", "旧备份", 1);
        keys.of(testdb::dbpassword).adoptkeys(t.db());
        keys.of(testdb::dbpassword).adoptkeys(elsewhere.db());
        working = reopen(t.folder(), keys);
        picked = reopen(elsewhere.folder(), testdb::dbpassword, keys);
        t.folders.answers = {elsewhere.folder().string()};
    }

    // The state of a folder's cd.mdb, or why it cannot be had.
    std::string stateof(const fs::path& folder, const std::string& password, const std::vector<std::string>& was,
                        const std::vector<std::string>& now) {
        try {
            const auto state = reopen(folder, password, keys);
            if (state.front() != "integrity: ok") return state.front();
            if (state == was) return "before";
            if (state == now) return "after";
            return "a state from neither before nor after";
        } catch (const dberror& e) {
            return std::string("does not open: ") + e.what();
        }
    }
};

// Leaves the program's folder as a power cut in the middle of a sale left it:
// the file half changed, and the journal that undoes it beside it.
void crashed(testdb& t) {
    const auto file = slurpfile(t.db().file());
    powercut cut({t.folder()});
    cut.run([&] {
        counterform form;
        form.Label1.text = "销售光盘";
        form.txtselect = {control{"英雄"}, control{"张三"}};
        form.txtinfo[0].text = "F1";
        dblink link(t.db());
        counterdesk(t.ctx(), form, link).label1_click();
    });
    // The last moment before the commit's end, when the file holds all of the
    // sale and only the journal can take it back; seed 1 keeps every write.
    for (std::size_t at = cut.disc().cuts(); at-- > 0;) {
        const auto& files = cut.disc().cut(at, 1).at(t.folder());
        const auto journal = files.find("cd.mdb-journal");
        if (journal != files.end() && !journal->second.empty() && files.at("cd.mdb") != file) {
            powerdisc::restore(cut.disc().cut(at, 1));
            return;
        }
    }
    FAIL() << "no cut left a journal beside a changed file";
}

void expect_sound(const powerresult& r, const std::string& what) {
    std::cout << r.summary(what) << std::endl;
    EXPECT_TRUE(r.problems.empty()) << ::testing::PrintToString(r.problems);
    EXPECT_GT(r.before, 0);
    EXPECT_GT(r.after, 0);
}

// The verdict at the last cut, when the operation had returned, for every seed.
std::vector<std::string> at_return(powercut& cut, const std::function<std::string()>& verdict) {
    std::vector<std::string> out;
    for (std::size_t s = 0; s < cut.disc().seeds().size(); ++s) {
        powerdisc::restore(cut.disc().cut(cut.disc().cuts() - 1, s));
        out.push_back(verdict());
    }
    return out;
}

class fileops : public ::testing::TestWithParam<bool> {
protected:
    // The same operations from a folder that a crash left with a hot journal.
    void SetUp() override {
        if (GetParam()) crashed(s.t);
    }
    std::string named(const std::string& what) const { return what + (GetParam() ? " after a crash" : ""); }
    scene s;
};

TEST_P(fileops, backup_keeps_the_older_backup_whole_until_the_new_one_is_whole_in_its_place) {
    powercut cut({s.t.folder(), s.elsewhere.folder()});
    bool done = false;
    cut.run([&] { done = dbcopy(s.t.ctx(), cut.io()).backup(); });
    ASSERT_TRUE(done) << s.t.msg.last();
    auto verdict = [&]() -> std::string {
        const std::string working = s.stateof(s.t.folder(), read_db_password(s.t.folder()), s.working, {});
        if (working != "before") return "the working file: " + working;
        const std::string copy = s.stateof(s.elsewhere.folder(), testdb::dbpassword, s.picked, s.working);
        return copy == "before" || copy == "after" ? copy : "the backup: " + copy;
    };
    expect_sound(cut.check(verdict), named("backup"));
    EXPECT_EQ(at_return(cut, verdict), std::vector<std::string>(cut.disc().seeds().size(), "after"));
}

TEST_P(fileops, a_first_backup_leaves_no_copy_or_a_whole_one) {
    fs::remove(s.elsewhere.db().file());
    powercut cut({s.t.folder(), s.elsewhere.folder()});
    bool done = false;
    cut.run([&] { done = dbcopy(s.t.ctx(), cut.io()).backup(); });
    ASSERT_TRUE(done) << s.t.msg.last();
    auto verdict = [&]() -> std::string {
        if (!fs::exists(s.elsewhere.db().file())) return "before";
        const std::string copy = s.stateof(s.elsewhere.folder(), testdb::dbpassword, {}, s.working);
        return copy == "after" ? copy : "the backup: " + copy;
    };
    expect_sound(cut.check(verdict), named("first backup"));
    EXPECT_EQ(at_return(cut, verdict), std::vector<std::string>(cut.disc().seeds().size(), "after"));
}

TEST_P(fileops, restore_leaves_a_working_file_that_opens_either_the_old_or_the_restored_one) {
    powercut cut({s.t.folder(), s.elsewhere.folder()});
    bool done = false;
    cut.run([&] { done = dbcopy(s.t.ctx(), cut.io()).restore(); });
    ASSERT_TRUE(done) << s.t.msg.last();
    auto verdict = [&]() -> std::string {
        const std::string source = s.stateof(s.elsewhere.folder(), testdb::dbpassword, s.picked, {});
        if (source != "before") return "the chosen backup: " + source;
        const std::string working = s.stateof(s.t.folder(), read_db_password(s.t.folder()), s.working, s.picked);
        return working == "before" || working == "after" ? working : "the working file: " + working;
    };
    expect_sound(cut.check(verdict), named("restore"));
    EXPECT_EQ(at_return(cut, verdict), std::vector<std::string>(cut.disc().seeds().size(), "after"));
}

// The folder opened as the next start opens it: the password of rentora.ini,
// a change of password that stopped halfway settled. "before" when that is
// the password `old` and the rows are `was`, "after" for `fresh` and `now`.
std::string nextstart(scene& s, const std::string& old, const std::string& fresh, const std::vector<std::string>& was,
                      const std::vector<std::string>& now) {
    try {
        store db(s.t.folder(), read_db_password(s.t.folder()), pwcost::minimum());
        db.adoptkeys(s.keys.of(db.password()));
        settle_password(db);
        if (db.password() != old && db.password() != fresh) return "the next start takes neither password";
        const auto state = reopen(s.t.folder(), db.password(), s.keys);
        if (state.front() != "integrity: ok") return state.front();
        if (db.password() == old && state == was) return "before";
        if (db.password() == fresh && state == now) return "after";
        return "the file opens with the password from " + std::string(db.password() == fresh ? "after" : "before") +
               " but holds other rows";
    } catch (const std::exception& e) {
        return std::string("the next start fails: ") + e.what();
    }
}

TEST_P(fileops, rekey_leaves_a_file_that_opens_with_the_password_the_next_start_takes) {
    unsetenv("RENTORA_DB_PASSWORD");
    write_db_password(s.t.folder(), testdb::dbpassword);
    const std::string fresh = "新密码zz";
    powercut cut({s.t.folder(), s.elsewhere.folder()});
    cut.run([&] { rekey(s.t.db(), fresh, cut.io()); });
    s.keys.of(fresh).adoptkeys(s.t.db());
    auto verdict = [&] { return nextstart(s, testdb::dbpassword, fresh, s.working, s.working); };
    expect_sound(cut.check(verdict), named("rekey"));
    EXPECT_EQ(at_return(cut, verdict), std::vector<std::string>(cut.disc().seeds().size(), "after"));
}

TEST_P(fileops, init_force_leaves_the_old_file_or_the_new_one_never_half_of_either) {
    unsetenv("RENTORA_DB_PASSWORD");
    powercut cut({s.t.folder(), s.elsewhere.folder()});
    cut.run([&] { replace_database(s.t.db(), "新店长", "pw", cut.io()); });
    const auto made = reopen(s.t.folder(), s.keys);
    auto verdict = [&] { return nextstart(s, testdb::dbpassword, testdb::dbpassword, s.working, made); };
    expect_sound(cut.check(verdict), named("init --force"));
    EXPECT_EQ(at_return(cut, verdict), std::vector<std::string>(cut.disc().seeds().size(), "after"));
}

TEST(fileops_init, init_in_an_empty_folder_leaves_no_file_or_a_whole_one) {
    unsetenv("RENTORA_DB_PASSWORD");
    testdb t(testdb::contents::nothing);
    keyring keys;
    powercut cut({t.folder()});
    cut.run([&] { init_database(t.db(), "店长", "pw", cut.io()); });
    keys.of(testdb::dbpassword).adoptkeys(t.db());
    const auto made = reopen(t.folder(), keys);
    const auto r = cut.check([&]() -> std::string {
        if (!fs::exists(t.db().file())) return "before";
        try {
            return reopen(t.folder(), keys) == made ? "after" : "cd.mdb holds something else than the new file";
        } catch (const dberror& e) {
            return std::string("a half file under cd.mdb: ") + e.what();
        }
    });
    expect_sound(r, "init");
    EXPECT_EQ(at_return(cut, [&] { return fs::exists(t.db().file()) ? "after" : "before"; }),
              std::vector<std::string>(cut.disc().seeds().size(), "after"));
}

INSTANTIATE_TEST_SUITE_P(power, fileops, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "after_a_crash" : "on_a_sound_folder"; });

}  // namespace
}  // namespace rentora::testing
