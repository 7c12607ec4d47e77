// Find as you type as the pick lists ask for it, through the connection: one
// shop and one table of cases, on the file and on the server, which keep
// their indexes of names each its own way and must rank alike.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/dbconn.h"
#include "engine/server/pgschema.h"
#include "picks.h"
#include "serverdb.h"
#include "store/schema.h"
#include "store/searchindex.h"
#include "store/store.h"
#include "store/upgrade.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::names;
using rentora::testing::tempfolder;

namespace {

using strings = std::vector<std::string>;

enum class engine { file, server };

class ranking : public ::testing::TestWithParam<engine> {
protected:
    tempfolder folder;
    std::unique_ptr<store> db;

    void SetUp() override {
        db = std::make_unique<store>(folder.path(), "jq", pwcost::minimum());
        if (GetParam() == engine::server) {
            const auto where = rentora::testing::fresh_server_database();
            if (!where) GTEST_SKIP() << "needs the throwaway server";
            db->useserver(*where);
            create_server_schema(*db);
        } else {
            create_database(*db);
        }
        int n = 0;
        for (const char* name :
             {"长江七号", "大话西游", "银行风云", "007之黄金眼", "50%折扣", "it's_a*film", "西游降魔", "Dhxy Live",
              "say \"hi\"", "50%_off", "银行家", "西游记", "Matrix", "500 off", "鬼\"马\\"}) {
            addfilm("F" + std::to_string(++n), name);
        }
        write("update 影片资料 set 导演 = '刘镇伟' where 影片编号 in ('F1', 'F2')");
        write("update 影片资料 set 导演 = '周星驰' where 影片编号 = 'F3'");
        for (const auto& [actor, film] : std::vector<std::pair<std::string, std::string>>{{"周星驰", "F2"},
                                                                                          {"周星驰", "F1"},
                                                                                          {"周润发", "F3"},
                                                                                          {"张学友", "F3"},
                                                                                          {"星野源", "F4"},
                                                                                          {"Stephen Chow", "F5"},
                                                                                          {"吴孟达", "F2"}}) {
            write("insert into 演员 (演员, 影片编号) values (?, ?)", {dbvalue(actor), dbvalue(film)});
        }
        write("insert into 客户 (客户号, 客户姓名) values ('1', '张三'), ('2', '张三丰'), ('3', '李长江')");
        write("insert into 管理员 (名字, 级别) values ('店长', '高级管理员'), ('王小明', '一般管理员')");
    }

    // A write as the program makes it: one transaction, whose commit leaves its names indexed.
    void write(const std::string& sql, const dbparams& params = {}) {
        dbtxn txn(*db);
        db->transaction_connection()->execute(sql, params);
        txn.commit();
    }
    void addfilm(const std::string& number, const std::string& name, const char* format = "DVD") {
        write("insert into 影片资料 (影片编号, 影片名称, 导演, 影片格式) values (?, ?, '导演甲', ?)",
              {dbvalue(number), dbvalue(name), dbvalue(std::string(format))});
    }
    strings picks(const std::string& column, const std::string& typed) { return names(pick_names(*db, column, typed)); }
};

struct pcase {
    const char* column;
    const char* typed;
    strings shown;
};

// Best first: the name starts with the text, its initials do, the name holds
// it, its initials do; names of one rank in the order they sort by (the first
// two) or were added (the last two). Typed text is matched as itself.
const pcase cases[] = {
    {"影片名称", "大话", {"大话西游"}},
    {"影片名称", "西游", {"西游记", "西游降魔", "大话西游"}},  // starts, then contains
    {"影片名称", "dhxy", {"Dhxy Live", "大话西游"}},           // the name itself, then the initials
    {"影片名称", "DHXY", {"Dhxy Live", "大话西游"}},           // case ignored
    {"影片名称", "thxy", {"大话西游"}},                        // 大 read dài/tài
    {"影片名称", "cjqh", {"长江七号"}},                        // both readings of 长
    {"影片名称", "zjqh", {"长江七号"}},
    {"影片名称", "yh", {"银行风云", "银行家", "say \"hi\""}},  // sayhi contains yh
    {"影片名称", "yx", {"银行风云", "银行家", "西游降魔"}},    // 行 read háng/xíng; 降 jiàng/xiáng: xyxm
    {"影片名称", "hf", {"银行风云"}},                          // initials contain
    {"影片名称", "xy", {"西游记", "西游降魔", "Dhxy Live", "大话西游"}},  // all four ranks
    {"影片名称", "007zhjy", {"007之黄金眼"}},
    {"影片名称", "黄金", {"007之黄金眼"}},
    {"影片名称", "matrix", {"Matrix"}},
    {"影片名称", "0%", {"50%折扣", "50%_off"}},
    {"影片名称", "%折", {"50%折扣"}},
    {"影片名称", "%_", {"50%_off"}},  // no wildcards: 50%折扣 holds neither in a row
    {"影片名称", "5_", {}},
    {"影片名称", "off", {"50%_off", "500 off"}},
    {"影片名称", "s_", {"it's_a*film"}},
    {"影片名称", "'s", {"it's_a*film"}},
    {"影片名称", "a*", {"it's_a*film"}},
    {"影片名称", "*f", {"it's_a*film"}},
    {"影片名称", "s_a*f", {"it's_a*film"}},
    {"影片名称", "\"hi\"", {"say \"hi\""}},
    {"影片名称", "\"h", {"say \"hi\""}},
    {"影片名称", "y \"", {"say \"hi\""}},
    {"影片名称", "gm", {"鬼\"马\\"}},  // initials kept through a quote and a backslash
    // One character: inside or last, in the order the films were added, though
    // 大话西游 has been changed since.
    {"影片名称", "游", {"大话西游", "西游降魔", "西游记"}},
    {"影片名称", "西", {"西游记", "西游降魔", "大话西游"}},
    {"影片名称", "大", {"大话西游"}},
    {"影片名称", "号", {"长江七号"}},
    {"影片名称", "记", {"西游记"}},
    {"影片名称", "%", {"50%折扣", "50%_off"}},
    {"影片名称", "*", {"it's_a*film"}},
    {"影片名称", "'", {"it's_a*film"}},
    {"影片名称", "\"", {"say \"hi\"", "鬼\"马\\"}},
    {"影片名称", "m", {"Matrix", "it's_a*film", "西游降魔", "鬼\"马\\"}},  // starts, contains, initials contain
    {"影片名称", "Q", {"长江七号"}},                                       // initials contain, case ignored
    {"影片名称", "d", {"Dhxy Live", "大话西游"}},                          // starts, then initials start
    {"影片名称", "b", {}},
    {"影片名称", "a OR b", {}},
    {"影片名称", "qqq", {}},
    {"影片名称", "", {}},
    // Directors and actors: each distinct name once however many films hold it.
    {"演员", "周", {"周星驰", "周润发"}},
    {"演员", "zx", {"周星驰", "张学友"}},       // initials zxc, zxy
    {"演员", "星", {"星野源", "周星驰"}},       // starts, then contains
    {"演员", "xc", {"周星驰"}},                 // inside the initials
    {"演员", "s", {"Stephen Chow", "星野源"}},  // the name, then initials xys
    {"演员", "chow", {"Stephen Chow"}},
    {"演员", "CHOW", {"Stephen Chow"}},
    {"导演", "lzw", {"刘镇伟"}},
    {"导演", "镇", {"刘镇伟"}},
    {"导演", "z", {"周星驰", "刘镇伟"}},
    {"导演", "导演", {"导演甲"}},
    {"客户姓名", "zs", {"张三", "张三丰"}},
    {"客户姓名", "cj", {"李长江"}},
    {"客户姓名", "长江", {"李长江"}},
    {"名字", "dz", {"店长"}},
    {"名字", "wxm", {"王小明"}},
    {"影片介绍", "介", {}},  // only the columns of names
};

TEST_P(ranking, one_table_of_cases_on_either_engine) {
    for (const auto& c : cases) EXPECT_EQ(picks(c.column, c.typed), c.shown) << c.column << " / " << c.typed;
}

TEST_P(ranking, each_entry_tells_two_of_one_name_apart) {
    addfilm("F20", "大话西游", "VCD");
    const auto got = pick_names(*db, "影片名称", "大话");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].detail, "F2　DVD");
    EXPECT_EQ(got[1].detail, "F20　VCD");
    const auto members = pick_names(*db, "客户姓名", "zs");
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[1].detail, "2");
    const auto admins = pick_names(*db, "名字", "wxm");
    ASSERT_EQ(admins.size(), 1u);
    EXPECT_EQ(admins[0].detail, "一般管理员");
}

TEST_P(ranking, at_most_twenty_entries_whichever_rank_fills_them) {
    for (int i = 0; i < 30; ++i) addfilm("G" + std::to_string(i), "新影片" + std::to_string(i));
    for (const char* typed : {"新影", "xyp", "影片", "yp"}) EXPECT_EQ(picks("影片名称", typed).size(), 20u) << typed;
}

TEST_P(ranking, every_write_of_the_program_is_found_at_once) {
    addfilm("F30", "霸王别姬");
    EXPECT_EQ(picks("影片名称", "bwbj"), strings{"霸王别姬"});
    write("update 影片资料 set 影片名称 = '活着' where 影片编号 = 'F30'");
    EXPECT_TRUE(picks("影片名称", "bwbj").empty());
    EXPECT_TRUE(picks("影片名称", "别姬").empty());
    EXPECT_EQ(picks("影片名称", "hz"), strings{"活着"});
    write("update 影片资料 set 总数 = 1 where 影片编号 = 'F30'");  // other columns leave the index alone
    EXPECT_EQ(picks("影片名称", "活着"), strings{"活着"});
    write("delete from 影片资料 where 影片编号 = 'F30'");
    EXPECT_TRUE(picks("影片名称", "活").empty());
    EXPECT_TRUE(picks("影片名称", "hz").empty());

    write("update 演员 set 演员 = '吴君如' where 演员 = '吴孟达'");
    EXPECT_TRUE(picks("演员", "wmd").empty());
    EXPECT_EQ(picks("演员", "wjr"), strings{"吴君如"});
    write("update 演员 set 演员 = '周星星' where 影片编号 = 'F1'");
    EXPECT_EQ(picks("演员", "周星"), (strings{"周星星", "周星驰"}));  // F2 holds 周星驰 still
    write("delete from 演员 where 演员 = '周星驰'");
    EXPECT_TRUE(picks("演员", "zxc").empty());
    write("update 影片资料 set 导演 = null where 影片编号 = 'F1'");
    EXPECT_EQ(picks("导演", "lzw"), strings{"刘镇伟"});  // F2's
    write("delete from 影片资料 where 影片编号 = 'F2'");
    EXPECT_TRUE(picks("导演", "lzw").empty());
    write("delete from 客户 where 客户号 = '3'");
    EXPECT_TRUE(picks("客户姓名", "长江").empty());
    // On the file the program indexes its own writes as it makes them; the
    // server's queue is emptied by each commit and has nothing to say here.
    if (GetParam() == engine::file) {
        EXPECT_EQ(db->connect()->names().need(), find::indexneed::none);
    }
}

INSTANTIATE_TEST_SUITE_P(engines, ranking, ::testing::Values(engine::file, engine::server),
                         [](const auto& info) { return info.param == engine::file ? "file" : "server"; });

}  // namespace
