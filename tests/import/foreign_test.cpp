// A Jet 4 file made by Microsoft Access itself, not by this project's writer.
#include "fixture.h"
#include "import/jetfile.h"

using namespace importtest;

namespace {

// Checks the reader against a database that Access wrote. The first test reads one table through
// jetfile directly; the second sends the same file through import_jet, which must refuse it by
// naming the shop's tables and listing the file's own, and must leave the program folder empty.
const std::filesystem::path access_file = std::filesystem::path(IMPORT_DATA) / "node-adodb.mdb";

TEST(import_foreign, a_file_written_by_access_opens_and_its_rows_read_with_iso_dates_and_chinese_text) {
    rentora::jetfile f(access_file, "");
    EXPECT_EQ(f.version(), 4);
    EXPECT_TRUE(f.hastable("Users"));
    EXPECT_TRUE(f.hastable("users"));  // Access names ignore case
    EXPECT_FALSE(f.hastable("影片资料"));
    // Cells come back in the order asked for here, so the first row joins to name, birthday,
    // married, id.
    const auto t = f.read("Users", {"UserName", "UserBirthday", "UserMarried", "UserId"});
    EXPECT_TRUE(t.bad.empty());
    EXPECT_EQ(t.stated, t.rows.size());
    std::vector<std::string> rows;
    for (const auto& r : t.rows) {
        std::string line;
        for (const auto& c : r.cells) line += (line.empty() ? "" : "|") + c.value_or("<null>");
        rows.push_back(line);
    }
    // Stops the test before rows[2] is read from a shorter list.
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0], "Nuintun|1989-01-25|1|1");
    EXPECT_EQ(rows[2], "张三|1986-12-18|1|3");
}

TEST(import_foreign,
     importing_an_access_file_of_another_kind_says_it_holds_none_of_the_shops_tables_and_lists_its_own) {
    rentora::testing::testdb db{rentora::testing::testdb::contents::nothing};
    rentora::importoptions o;
    o.source = access_file;
    try {
        rentora::import_jet(db.db(), o);
        // Reached only if the import did not throw, which would otherwise pass unnoticed.
        ADD_FAILURE() << "imported";
    } catch (const rentora::importerror& e) {
        EXPECT_EQ(std::string(e.what()),
                  access_file.string() +
                      " 不是本店的 Access 文件：其中没有本店九个表（影片资料、演员、客户、客户日志、"
                      "管理员、影片类型、影片格式、影片语言、自定义）中的任何一个，没有写入任何数据。");
        ASSERT_EQ(e.details().size(), 1u);  // a Jet 4 file: no code page to suggest
        EXPECT_EQ(e.details()[0].rfind("文件中的表：", 0), 0u) << e.details()[0];
        EXPECT_NE(e.details()[0].find("Users"), std::string::npos) << e.details()[0];
    }
    EXPECT_EQ(entries(db.folder()), std::set<std::string>{});
}

}  // namespace
