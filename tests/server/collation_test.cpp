// Text compares alike on both engines: Latin letters ignore case, nothing else does.
#include <gtest/gtest.h>

#include "data/dbconn.h"
#include "data/dberror.h"
#include "engine/server/pgschema.h"
#include "serverdb.h"
#include "store/schema.h"
#include "store/store.h"
#include "store/upgrade.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::tempfolder;

namespace {

struct pair_case {
    const char* stored;
    const char* typed;
    bool same;
};

// Besides letter case, the pairs cover leading blanks and the LIKE wildcards: "a_b" must not match
// "aXb", nor "a%" match "abc", so names have to be compared as plain text and not as patterns.
const pair_case pairs[] = {
    {"abc", "ABC", true},         {"Matrix", "mAtRiX", true}, {"中文片名", "中文片名", true},
    {"ａｂｃ", "ＡＢＣ", false},  // full-width forms keep their case
    {"abc", "ａｂｃ", false},     {"é", "É", false},          {"é", "e", false},
    {"straße", "STRASSE", false}, {"i", "İ", false},          {"Ω", "ω", false},
    {" a", "a", false},           {"a_b", "aXb", false},      {"a%", "abc", false},
    {"007ZHJY", "007zhjy", true},
};

// Each engine answers: is `typed` the stored name, and may both be numbers of two films?
void expect_pairs(store& s, const char* engine) {
    for (const auto& p : pairs) {
        auto conn = s.connect();
        // Both tables are emptied for each pair, so the count below can be only 0 or 1 and no
        // earlier name can cause a refusal.
        conn->execute("delete from 客户");
        conn->execute("delete from 影片资料");
        conn->execute("insert into 客户 (客户号, 客户姓名) values ('1', ?)", {dbvalue(std::string(p.stored))});
        dbstmt q(*conn, "select count(*) from 客户 where 客户姓名 = ?", {dbvalue(std::string(p.typed))});
        ASSERT_TRUE(q.step());
        EXPECT_EQ(q.integer(0) == 1, p.same) << engine << ": " << p.stored << " / " << p.typed;
        conn->execute("insert into 影片资料 (影片编号) values (?)", {dbvalue(std::string(p.stored))});
        bool refused = false;
        try {
            // The same pair is put to the unique rule: "abc" followed by "ABC" must be refused,
            // while "é" followed by "É" must give two films.
            conn->execute("insert into 影片资料 (影片编号) values (?)", {dbvalue(std::string(p.typed))});
        } catch (const dberror& e) {
            refused = e.what_kind() == dberror::kind::duplicate;  // as the screens read it, on either engine
        }
        EXPECT_EQ(refused, p.same) << engine << " unique rule: " << p.stored << " / " << p.typed;
    }
}

TEST(collation, the_file_and_the_server_agree_on_every_pair) {
    tempfolder folder;
    store file(folder.path(), "jq", pwcost::minimum());
    create_database(file);
    // Runs before the server is looked for, so the file's half is checked even when the rest is
    // skipped.
    expect_pairs(file, "file");
    auto where = rentora::testing::fresh_server_database();
    if (!where) GTEST_SKIP() << "no throwaway server";
    // Uses the same folder as the file's store; useserver is what turns its connections to the
    // server.
    store server(folder.path(), "jq", pwcost::minimum());
    server.useserver(*where);
    create_server_schema(server);
    expect_pairs(server, "server");
}

}  // namespace
