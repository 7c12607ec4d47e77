// Names found as they are typed: the ranking rule, pinyin initials of every
// reading, and how the file's own index finds and keeps up with names. What a
// pick list shows, ranked alike on both engines, is in tests/server/ranking_test.cpp.
#include "engine/file/complete.h"
#include "find/complete.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "data/dbconn.h"
#include "engine/file/fileengine.h"
#include "engine/file/index.h"
#include "find/pinyin.h"
#include "picks.h"
#include "store/searchindex.h"
#include "store/store.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::names;
using rentora::testing::testdb;

namespace {

std::vector<std::string> films(testdb& t, const std::string& text) {
    auto conn = t.db().connect();
    return names(find::complete_films(fileengine::of(*conn)->handle(), text));
}

struct shop : ::testing::Test {
    testdb t;
    void SetUp() override {
        int n = 0;
        for (const char* name : {"长江七号", "大话西游", "银行风云", "007之黄金眼", "50%折扣", "it's_a*film",
                                 "西游降魔", "Dhxy Live", "say \"hi\""}) {
            t.addfilm("F" + std::to_string(++n), name);
        }
    }
};

TEST(initials, every_reading_of_every_character_counts) {
    struct row {
        const char* name;
        std::vector<std::string> some;  // spellings that must be among them
    };
    const std::vector<row> cases = {
        {"长江七号", {"zjqh", "cjqh"}},
        {"银行", {"yh", "yx"}},
        {"007之黄金眼", {"007zhjy"}},
        {"ABC小说", {"abcxs"}},
        {"Ｆ１赛车", {"f1sc"}},  // full-width letters and digits stand for themselves
                                 // too
        {"《英雄》", {"yx"}},    // punctuation has no initial
    };
    for (const auto& c : cases) {
        const auto got = find::initials_variants(c.name);
        for (const auto& want : c.some) {
            EXPECT_NE(std::find(got.begin(), got.end(), want), got.end()) << c.name << " lacks " << want;
        }
    }
    EXPECT_TRUE(find::initials_variants("!!!").empty());
    // A name of many many-reading characters keeps a bounded number of spellings, the usual one first.
    const auto many = find::initials_variants("长长长长长长长长长长长长");
    EXPECT_LE(many.size(), 16u);
    EXPECT_EQ(many.front(), find::initials_variants("长").front() + std::string(11, many.front()[0]));
}

TEST(initials, broken_text_reads_without_harm) {
    EXPECT_EQ(find::codepoints("\xe4\xb8").size(), 2u);  // a cut-off character
    EXPECT_EQ(find::initials_variants("\xff长"), (std::vector<std::string>{"z", "c"}));
}

TEST(ranking, the_rule_for_one_name) {
    struct row {
        const char* name;
        const char* text;
        find::rank want;
    };
    using find::rank;
    const std::vector<row> cases = {
        {"大话西游", "大话", rank::starts},
        {"大话西游", "dhxy", rank::initials_start},
        {"大话西游", "DHX", rank::initials_start},
        {"大话西游", "西游", rank::contains},
        {"大话西游", "hxy", rank::initials_contain},
        {"大话西游", "xyz", rank::none},
        {"Dhxy Live", "dhxy", rank::starts},
        {"Dhxy Live", "LIVE", rank::contains},
        {"50%折扣", "%", rank::contains},   // one character inside a name
        {"50%折扣", "扣", rank::contains},  // and as its last
        {"50%折扣", "_", rank::none},
        {"大话西游", "x", rank::initials_contain},  // one letter inside the initials
        {"大话西游", "D", rank::initials_start},
        {"Dhxy Live", "v", rank::contains},
        {"50%折扣", "5", rank::starts},
        {"50%折扣", "0%", rank::contains},
        {"50%折扣", "5_", rank::none},  // _ is no wildcard
        {"it's_a*film", "'s_a*", rank::contains},
        {"it's_a*film", "i*", rank::none},
        {"007之黄金眼", "007zh", rank::initials_start},
        {"007之黄金眼", "07", rank::contains},
        {"大话西游", "", rank::none},
    };
    for (const auto& c : cases) EXPECT_EQ(find::rank_of(c.name, c.text), c.want) << c.name << " / " << c.text;
}

// The rule worked out from the name's spellings one by one, as it is stated:
// what the spellings the index keeps beside each row must rank alike.
find::rank by_spellings(const std::string& name, const std::string& text) {
    const std::string n = find::fold(name), t = find::fold(text);
    if (n.compare(0, t.size(), t) == 0) return find::rank::starts;
    const bool inside = n.find(t) != std::string::npos;
    if (!find::initials_text(text)) return inside ? find::rank::contains : find::rank::none;
    bool at_start = false, anywhere = false;
    for (const auto& v : find::initials_variants(name)) {
        at_start = at_start || v.find(t) == 0;
        anywhere = anywhere || v.find(t) != std::string::npos;
    }
    if (at_start) return find::rank::initials_start;
    if (inside) return find::rank::contains;
    return anywhere ? find::rank::initials_contain : find::rank::none;
}

// Each name's spellings as the file keeps them, written by the program's
// own trigger and by a rebuild, rank every part of every spelling, and parts
// of the name, as the spellings worked out from the name do.
TEST_F(shop, kept_spellings_rank_as_the_names_own) {
    const std::vector<std::string> more = {"重庆森林",       "乐行3号",   "行长的银行",
                                           "单车A1",         "Dhxy 2046", "长长长长长长长长长长长长",
                                           "了不起的盖茨比", "藏宝图2"};
    int n = 100;
    for (const auto& name : more) t.addfilm("F" + std::to_string(++n), name);
    const auto check_all = [&](const char* when) {
        auto conn = t.db().connect();
        dbstmt q(*conn, "select f.影片名称, w.拼写, w.验 from 影片资料 f join 影片拼写 w on w.行号 = f.rowid");
        int rows = 0, tried = 0;
        while (q.step()) {
            ++rows;
            const std::string name = q.get(0).value_or(""), line = q.get(1).value_or("");
            EXPECT_EQ(q.integer(2), find::name_check(name)) << when << ": " << name;
            std::vector<std::string> texts = {"zz", "q9", "X", name.substr(0, 3), name};
            for (const auto& v : find::initials_variants(name)) {
                for (std::size_t at = 0; at < v.size(); ++at) {
                    for (std::size_t len = 1; at + len <= v.size() && len <= 4; ++len) {
                        texts.push_back(v.substr(at, len));
                        texts.push_back(find::fold(v.substr(at, len)) == v.substr(at, len) && len > 1
                                            ? std::string(1, static_cast<char>(v[at] - 'a' + 'A')) +
                                                  v.substr(at + 1, len - 1)
                                            : v.substr(at, len) + "9");
                    }
                }
            }
            for (const auto& text : texts) {
                ++tried;
                EXPECT_EQ(find::rank_with(name, line, text), by_spellings(name, text))
                    << when << ": " << name << " / " << text;
                EXPECT_EQ(find::rank_of(name, text), by_spellings(name, text)) << name << " / " << text;
            }
        }
        EXPECT_EQ(rows, 9 + static_cast<int>(more.size())) << when;
        EXPECT_GT(tried, 500) << when;
    };
    check_all("written");
    {
        dbtxn txn(t.db());
        t.db().transaction_connection()->names().mark_broken();
        txn.commit();
    }
    EXPECT_TRUE(refresh_search_index(t.db()));
    check_all("rebuilt");
}

// A row another tool renamed keeps the old name's spellings until the next
// start: they are never taken for the new name's.
TEST_F(shop, spellings_of_a_name_changed_behind_the_programs_back_are_not_used) {
    EXPECT_EQ(films(t, "dhxy"), (std::vector<std::string>{"Dhxy Live", "大话西游"}));
    t.exec_elsewhere({"update 影片资料 set 影片名称 = '霸王别姬' where 影片编号 = 'F2'"});
    EXPECT_EQ(films(t, "dhxy"), (std::vector<std::string>{"Dhxy Live"}));
    EXPECT_EQ(films(t, "hxy"), (std::vector<std::string>{"Dhxy Live"}));
    EXPECT_FALSE(refresh_search_index(t.db()));
    EXPECT_EQ(films(t, "bwbj"), (std::vector<std::string>{"霸王别姬"}));
    auto conn = t.db().connect();
    dbstmt q(*conn, "select 拼写 from 影片拼写 w join 影片资料 f on f.rowid = w.行号 where f.影片编号 = 'F2'");
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.get(0).value_or(""), find::spelling_line("霸王别姬"));
    EXPECT_EQ(q.get(0).value_or("").substr(0, 5), "bwbj ");
}

// A single character is looked for in the first rows of the table before the
// index: names far past them are found all the same, in the same order.
TEST_F(shop, one_character_reaches_past_the_first_rows) {
    t.exec(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2100) "
        "insert into 影片资料 (影片编号, 影片名称) select 'N' || i, '片' || i from n");
    t.addfilm("L1", "我们");    // the character last
    t.addfilm("L2", "们的歌");  // starting the name
    t.addfilm("L3", "他们俩");  // inside
    t.addfilm("L4", "天明");    // tm: the initials contain m
    struct row {
        const char* text;
        std::vector<std::string> want;
    };
    const std::vector<row> cases = {
        {"们", {"们的歌", "我们", "他们俩"}},
        {"俩", {"他们俩"}},
        // 们 is men: initials start, contains, then initials contain, early rows first.
        {"m", {"们的歌", "it's_a*film", "西游降魔", "我们", "他们俩", "天明"}},
        {"游", {"大话西游", "西游降魔"}},
    };
    for (const auto& c : cases) EXPECT_EQ(films(t, c.text), c.want) << c.text;
    EXPECT_EQ(films(t, "片").size(), 20u);
}

// A long text is looked up by two of its runs, the rarest among the first
// rows; a name holding those two runs apart is never shown for it.
TEST_F(shop, a_long_text_by_its_rarest_runs_and_nothing_else) {
    t.exec(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2100) "
        "insert into 影片资料 (影片编号, 影片名称) select 'N' || i, '甲乙' || i from n");
    t.addfilm("L1", "子甲乙丙丁戊己");  // past the first rows: only the index finds it
    t.addfilm("L2", "丙丁戊己甲乙");    // holds 丙丁戊 and 丁戊己, not 甲乙丙丁戊己
    t.addfilm("L3", "看大话西游记");    // initials kdhxyj
    t.addfilm("L4", "话西游记大");      // hxyjd: hxy and xyj, not dhxyj
    struct row {
        const char* text;
        std::vector<std::string> want;
    };
    const std::vector<row> cases = {
        {"甲乙丙丁戊己", {"子甲乙丙丁戊己"}}, {"乙丙丁戊", {"子甲乙丙丁戊己"}}, {"丁戊己甲乙", {"丙丁戊己甲乙"}},
        {"dhxyj", {"看大话西游记"}},          {"hxyjd", {"话西游记大"}},
    };
    for (const auto& c : cases) EXPECT_EQ(films(t, c.text), c.want) << c.text;
}

// Another program writing the file knows nothing of the index: the file's own
// queue of writes shows it, and the next start indexes just those names.
TEST_F(shop, a_write_behind_the_programs_back_is_noticed_and_caught_up) {
    {
        auto conn = t.db().connect();
        EXPECT_FALSE(find::stale(fileengine::of(*conn)->handle()));
        EXPECT_FALSE(refresh_search_index(t.db()));
    }
    t.exec_elsewhere({"insert into 影片资料 (影片编号, 影片名称) values ('F40', '英雄')",
                      "update 影片资料 set 影片名称 = '霸王别姬' where 影片编号 = 'F2'",
                      "insert into 演员 (演员, 影片编号) values ('甄子丹', 'F40')"});
    {
        auto conn = t.db().connect();
        EXPECT_TRUE(find::stale(fileengine::of(*conn)->handle()));
    }
    EXPECT_EQ(films(t, "yx"), (std::vector<std::string>{"银行风云", "西游降魔"}));  // 英雄 unknown yet
    EXPECT_TRUE(films(t, "大话").empty());  // the old entry is never shown for the new name
    indexrefresh what;
    EXPECT_FALSE(refresh_search_index(t.db(), &what));
    EXPECT_FALSE(what.rebuilt);
    EXPECT_EQ(what.caught_up, 4);  // the film added, the rename's two halves, the actor's new name
    EXPECT_EQ(films(t, "yx"), (std::vector<std::string>{"英雄", "银行风云", "西游降魔"}));
    EXPECT_EQ(films(t, "bwbj"), (std::vector<std::string>{"霸王别姬"}));
    EXPECT_TRUE(films(t, "大话").empty());
    auto conn = t.db().connect();
    EXPECT_FALSE(find::stale(fileengine::of(*conn)->handle()));
    EXPECT_EQ(names(find::complete_people(fileengine::of(*conn)->handle(), "演员", "zzd")),
              (std::vector<std::string>{"甄子丹"}));
}

// A queued row of a subject this program does not index (another tool's or
// a later version's) is left out and dropped with the queue, told once.
TEST_F(shop, a_queued_name_of_no_subject_is_dropped_and_told_once) {
    t.exec_elsewhere({"insert into 影片资料 (影片编号, 影片名称) values ('F40', '英雄')",
                      "insert into 检索待办 values (9, 1, null, 'x'), (-1, 2, 'y', null), (9, 3, null, 'z')"});
    std::vector<std::string> told;
    const auto progress = [&](int, int, const std::string& what) { told.push_back(what); };
    indexrefresh what;
    EXPECT_FALSE(refresh_search_index(t.db(), &what, progress));
    EXPECT_EQ(what.caught_up, 4);
    EXPECT_EQ(told, std::vector<std::string>{"名称索引的待办中有 3 条不属于任何名称，已跳过并删除"});
    EXPECT_EQ(films(t, "yx"), (std::vector<std::string>{"英雄", "银行风云", "西游降魔"}));
    EXPECT_EQ(t.count("检索待办"), 0);
    told.clear();
    EXPECT_FALSE(refresh_search_index(t.db(), &what, progress));
    EXPECT_TRUE(told.empty());
}

// The objects of the index whose statement names one of `parts`, newest first:
// what a file made by an older program lacks.
std::vector<std::string> drops(const std::vector<std::string>& parts) {
    std::vector<std::string> out;
    for (const auto& statement : find::index_ddl()) {
        for (const char* kind :
             {"create table ", "create view ", "create virtual table ", "create trigger ", "create index "}) {
            const std::string k = kind;
            if (statement.compare(0, k.size(), k) != 0) continue;
            const std::string name = statement.substr(k.size(), statement.find(' ', k.size()) - k.size());
            const bool wanted = std::any_of(parts.begin(), parts.end(), [&](const std::string& p) {
                return statement.find(p) != std::string::npos;
            });
            const std::string type = k == "create virtual table " ? "table" : k.substr(7, k.size() - 8);
            if (wanted) out.insert(out.begin(), "drop " + type + " " + name);
        }
    }
    return out;
}

// A file made before the index existed gets it at the first rebuild.
TEST_F(shop, an_older_file_gets_its_index) {
    for (const auto& drop : drops({""})) t.exec(drop);
    t.addfilm("F50", "卧虎藏龙", 1, {"章子怡"});  // no index to keep: the write still succeeds
    {
        auto conn = t.db().connect();
        EXPECT_FALSE(find::has_index(fileengine::of(*conn)->handle()));
        EXPECT_TRUE(find::stale(fileengine::of(*conn)->handle()));
    }
    EXPECT_TRUE(refresh_search_index(t.db()));
    EXPECT_EQ(films(t, "whcl"), (std::vector<std::string>{"卧虎藏龙"}));
    t.addfilm("F51", "卧虎");
    EXPECT_EQ(films(t, "wh"), (std::vector<std::string>{"卧虎", "卧虎藏龙"}));
    auto conn = t.db().connect();
    EXPECT_EQ(names(find::complete_people(fileengine::of(*conn)->handle(), "演员", "zzy")),
              (std::vector<std::string>{"章子怡"}));
}

// A file whose index knew films and members only: the directors and actors
// are added beside it, counted from the films already there.
TEST_F(shop, an_index_without_people_gets_them) {
    t.exec("update 影片资料 set 导演 = '张艺谋' where 影片编号 in ('F1', 'F2')");
    t.exec("insert into 演员 (演员, 影片编号) values ('巩俐', 'F1'), ('巩俐', 'F2')");
    for (const auto& drop : drops({"名单", "导演检索", "演员检索", "导演首字母", "演员首字母"})) t.exec(drop);
    t.exec("update 检索状态 set 版本 = 2");
    {
        auto conn = t.db().connect();
        EXPECT_TRUE(find::stale(fileengine::of(*conn)->handle()));
    }
    t.addfilm("F60", "英雄", 1, {"李连杰"});  // the older index goes on as it was
    EXPECT_TRUE(refresh_search_index(t.db()));
    auto conn = t.db().connect();
    EXPECT_FALSE(find::stale(fileengine::of(*conn)->handle()));
    EXPECT_EQ(names(find::complete_people(fileengine::of(*conn)->handle(), "导演", "ym")),
              (std::vector<std::string>{"张艺谋"}));
    EXPECT_EQ(names(find::complete_people(fileengine::of(*conn)->handle(), "演员", "l")),
              (std::vector<std::string>{"李连杰", "巩俐"}));
    EXPECT_EQ(t.value("select 次数 from 演员名单 where 名 = '巩俐'"), "2");
    t.exec("delete from 演员 where 影片编号 = 'F1'");
    EXPECT_EQ(names(find::complete_people(fileengine::of(*conn)->handle(), "演员", "gl")),
              (std::vector<std::string>{"巩俐"}));
    t.exec("delete from 演员 where 影片编号 = 'F2'");
    EXPECT_TRUE(find::complete_people(fileengine::of(*conn)->handle(), "演员", "gl").empty());
}

}  // namespace
