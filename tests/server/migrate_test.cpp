// A migration to the server names the row of a value the server cannot keep,
// and changes nothing, rather than cutting the value or stopping without a word.
#include <gtest/gtest.h>

#include "data/dberror.h"
#include "faultvfs.h"
#include "store/demo.h"
#include "store/schema.h"
#include "store/store.h"
#include "store/transfer.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::dumpstate;
using rentora::testing::tempfolder;
using rentora::testing::testdb;

namespace {

TEST(migrate, a_value_the_server_cannot_keep_is_named_with_its_table_and_row) {
    testdb t;
    if (!t.onserver()) GTEST_SKIP() << "needs the throwaway server";
    RENTORA_OWNER_ONLY(t);
    t.addfilm("F0", "原有", 1);
    const auto before = dumpstate(t);
    const struct {
        const char* table;
        std::string insert;
        std::string value;
        const char* said;
    } cases[] = {
        {"影片资料", "insert into 影片资料 (rowid, 影片编号, 影片名称) values (7, 'F1', ?)", std::string("英\0雄", 7),
         "表 影片资料 中 rowid 为 7 的行的 影片名称 含有 NUL 字符"},
        {"客户", "insert into 客户 (rowid, 客户号, 客户姓名) values (12, '1', ?)", "\xff\xfe张三",
         "表 客户 中 rowid 为 12 的行的 客户姓名 不是有效的 UTF-8 文字"},
    };
    for (const auto& c : cases) {
        tempfolder folder;
        store file(folder.path(), testdb::dbpassword, pwcost::minimum());
        init_database(file, "店长", "pw");
        file.connect()->execute("insert into 影片资料 (影片编号, 影片名称) values ('F9', '好的')");
        file.connect()->execute(c.insert, {dbvalue(c.value)});
        try {
            copy_all_tables(file, t.db());
            ADD_FAILURE() << c.table << ": copied";
        } catch (const dberror& e) {
            EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
        }
        EXPECT_EQ(dumpstate(t), before) << c.table;
    }
}

}  // namespace
