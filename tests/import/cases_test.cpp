// Files that cannot be imported as they are, duplicates, and an existing cd.mdb.
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "faultvfs.h"
#include "fixture.h"
#include "store/schema.h"

using namespace importtest;
using rentora::importoptions;

namespace {

// Opening the stream for output empties a file that already exists, so what was there is replaced
// whole. The stream is a temporary, closed at the end of the statement, so a read on the next line
// sees the bytes.
void write_bytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// Gives the file byte for byte, so the tests can compare it whole or patch it at an offset. A path
// that cannot be opened reads as an empty string.
std::string read_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The data pages of a table in a file from the writer: page type 1 and the
// table's definition page in bytes 4 to 7.
std::vector<std::size_t> datapages(const std::string& file, std::uint32_t tdef) {
    std::vector<std::size_t> out;
    // The offsets collected are in bytes, not page numbers. The bound leaves out a tail shorter
    // than a page, so reading bytes 4 to 7 stays inside the string.
    for (std::size_t at = 0; at + 4096 <= file.size(); at += 4096) {
        std::uint32_t owner = 0;
        // Copied rather than read through a cast pointer, which would break the aliasing rules.
        // The number comes out in the byte order of the machine running the test.
        std::memcpy(&owner, &file[at + 4], 4);
        if (file[at] == 1 && owner == tdef) out.push_back(at);
    }
    return out;
}

// The writer gives table i of its list the definition page 3 + i.
std::uint32_t tdefof(const std::string& table) {
    // The position in schema_tables() decides the page: the first table gives 3, the second 4. An
    // unknown name gives 0, which is no table's page, since the lowest is 3.
    const auto& all = rentora::schema_tables();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].name == table) return static_cast<std::uint32_t>(3 + i);
    }
    return 0;
}

struct refusal {
    const char* name;
    std::function<void(shop&)> spoil;  // makes the old file what the case needs
    std::string message;               // the start of what the import says
};

TEST(import_cases, a_file_that_cannot_be_imported_is_refused_with_a_clear_message_and_nothing_written) {
    const refusal cases[] = {
        {"an empty file", [](shop& s) { write_bytes(s.old, ""); }, "不是 Access（Jet）数据库文件"},
        {"a text file", [](shop& s) { write_bytes(s.old, "影片编号,影片名称\nF001,英雄\n"); },
         "不是 Access（Jet）数据库文件"},
        {"one of our own files",
         [](shop& s) {
             // The shop has already written its old file, and copy_file throws on an existing
             // target unless told to overwrite it.
             rentora::testing::testdb ours;
             std::filesystem::copy_file(ours.db().file(), s.old, std::filesystem::copy_options::overwrite_existing);
         },
         "不是 Access（Jet）数据库文件"},
        {"a newer Access file",
         [](shop& s) {
             std::string b = read_bytes(s.old);
             // Replaces the 15 characters of the signature at bytes 4 to 18, without a terminator.
             // The rest of the file stays as it was, so the signature alone must bring the
             // refusal.
             std::memcpy(&b[4], "Standard ACE DB", 15);
             write_bytes(s.old, b);
         },
         "是 Access 2007 以后的 .accdb 文件"},
        {"cut inside a page", [](shop& s) { write_bytes(s.old, read_bytes(s.old).substr(0, 4096 * 12 + 100)); },
         "不完整（文件被截断或已损坏）"},
        {"only its header page", [](shop& s) { write_bytes(s.old, read_bytes(s.old).substr(0, 4096)); },
         "不完整（文件被截断或已损坏）"},
        {"cut after the films",
         [](shop& s) {
             // The cut falls on the first data page of 演员, a multiple of 4096, so no page is left
             // in part. The expected message therefore goes on to a page number, which this case
             // leaves open.
             const std::string b = read_bytes(s.old);
             write_bytes(s.old, b.substr(0, datapages(b, tdefof("演员")).front()));
         },
         "不完整（文件被截断或已损坏）：第 "},
        {"a table missing",
         [](shop& s) {
             // Relies on 自定义 being the last table of smallshop(); a table added after it there
             // would be the one dropped here.
             auto tables = smallshop();
             tables.pop_back();  // 自定义
             jetfixture::write(s.old, tables);
         },
         "旧文件中没有表“自定义”"},
        {"a column missing",
         [](shop& s) {
             // The last cell of every row goes with the column, so that rows and columns still
             // match and the missing column is the one thing wrong.
             auto tables = smallshop();
             auto& members = jetfixture::find(tables, "客户");
             members.columns.pop_back();
             for (auto& r : members.rows) r.pop_back();
             jetfixture::write(s.old, tables);
         },
         "旧文件的表“客户”中没有列“Email”"},
    };
    for (const auto& c : cases) {
        // A fresh shop for each case, so neither a spoiled file nor something left in the folder
        // reaches the next one.
        shop s;
        c.spoil(s);
        const auto said = s.refused();
        ASSERT_FALSE(said.empty()) << c.name;
        // Searched for anywhere in the first line, because the path of the old file can stand
        // before it.
        EXPECT_NE(said[0].find(c.message), std::string::npos) << c.name << ": " << said[0];
        EXPECT_EQ(entries(s.db.folder()), std::set<std::string>{}) << c.name;
    }
}

// Cut at a whole page, a file still opens, and its rows seem only fewer: the
// missing pages are what tells it is damaged, and no option may take it.
TEST(import_cases, a_file_cut_at_a_page_is_refused_whatever_the_flags_naming_the_missing_page) {
    shop s;
    const std::string b = read_bytes(s.old);
    // Pages count from 0, so the offset divided by 4096 is the first page lost: a cut at 81920
    // would leave pages 0 to 19 and the message would name page 20.
    const std::size_t cut = datapages(b, tdefof("演员")).front();
    write_bytes(s.old, b.substr(0, cut));
    const std::string want =
        " 不完整（文件被截断或已损坏）：第 " + std::to_string(cut / 4096) + " 页不在文件中，没有导入任何数据。";
    for (const bool skip : {false, true}) {
        importoptions o;
        // Both flags go on together in the second round; the message must be the same to the last
        // character.
        o.skipbad = skip;
        o.renumber = skip;
        const auto said = s.refused(o);
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said[0], s.old.string() + want) << skip;
        EXPECT_EQ(entries(s.db.folder()), std::set<std::string>{}) << skip;
    }
}

// Access deletes a row by marking its slot, often pointing it at the page
// end, and keeps the slot until the file is compacted; the rows around it on
// the page must still read whole, their no-values in place.
class deleted_rows : public ::testing::TestWithParam<int> {};

// Of rows 0 to 299 five are marked deleted, which leaves 295, and the importer must count those as
// all it read. The checks on single rows look at both sides of each gap.
TEST_P(deleted_rows, rows_access_deleted_are_left_out_silently_and_the_rows_around_them_read_whole) {
    auto tables = smallshop();
    auto& rentals = jetfixture::find(tables, "客户日志");
    rentals.rows.clear();
    for (int i = 0; i < 300; ++i) {
        // Every third row has no film number, in the middle column, so a no-value read out of
        // place would shift the date after it. Row 3 is such a row and is the first one left.
        rentals.rows.push_back({t(("客" + std::to_string(i)).c_str()), i % 3 ? t("F001") : null, t("2026-01-05")});
    }
    // A page's first rows (slots pointing at the page end), one in the middle, and the last.
    rentals.deleted = {0, 1, 2, 150, 299};
    jetfixture::options o;
    o.version = GetParam();
    shop s(tables, o);
    const auto report = s.run();
    EXPECT_TRUE(report.skipped.empty()) << ::testing::PrintToString(report.lines());
    // Place 3 in the counts is 客户日志; place 2, used further down, is 客户.
    EXPECT_EQ(report.counts[3].read, 295u);
    EXPECT_EQ(report.counts[3].written, 295u);
    const auto rows = rowsof(s.db, "客户日志");
    ASSERT_EQ(rows.size(), 295u);
    EXPECT_EQ(rows.front(), "客3|<null>|2026-01-05");
    EXPECT_EQ(rows[1], "客4|F001|2026-01-05");
    // Rows 3 to 149 fill places 0 to 146. Row 150 is deleted, so place 147 holds row 151.
    EXPECT_EQ(rows[146], "客149|F001|2026-01-05");
    EXPECT_EQ(rows[147], "客151|F001|2026-01-05");
    EXPECT_EQ(rows.back(), "客298|F001|2026-01-05");
}

INSTANTIATE_TEST_SUITE_P(jet, deleted_rows, ::testing::Values(4, 3));

// SQLite looks for a journal under this name beside the database and may play it back into it, so
// a leftover one must be moved away before a new cd.mdb stands there.
TEST(import_cases, a_journal_left_without_its_file_is_never_beside_the_new_file) {
    shop s;
    write_bytes(s.db.folder() / "cd.mdb-journal", "unfinished");
    const auto said = s.refused();
    EXPECT_NE(said.at(0).find("cd.mdb-journal"), std::string::npos) << said[0];
    EXPECT_EQ(entries(s.db.folder()), std::set<std::string>{"cd.mdb-journal"});
    importoptions o;
    o.force = true;
    const auto report = s.run(o);
    // There was no cd.mdb to back up, so the report names none, though the journal itself is set
    // aside.
    EXPECT_TRUE(report.backup.empty());
    const auto left = entries(s.db.folder());
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left.count("cd.mdb-journal"), 0u);
    // The set is sorted and "cd.mdb" comes before any longer name that starts with it, so the
    // second entry is the journal that was kept.
    const std::string kept = *std::next(left.begin());
    EXPECT_EQ(kept.substr(kept.size() - 12), ".bak-journal");
    EXPECT_EQ(read_bytes(s.db.folder() / kept), "unfinished");
    EXPECT_EQ(s.db.count("影片资料"), 3);
}

TEST(import_cases, the_work_file_of_an_import_that_was_cut_off_is_cleared_and_one_still_running_is_not) {
    shop s;
    const std::string stale = "cd.mdb.import-999999999.tmp";
    // The number in the name is a process id. The parent of the test is alive while it runs,
    // whereas 999999999 is far above the ids Linux gives out.
    const std::string running = "cd.mdb.import-" + std::to_string(::getppid()) + ".tmp";
    for (const auto& f : {stale, stale + "-journal", running}) write_bytes(s.db.folder() / f, "half");
    s.run();
    EXPECT_EQ(entries(s.db.folder()), (std::set<std::string>{"cd.mdb", running}));
}

TEST(import_cases, the_old_cd_mdb_itself_in_the_program_folder_is_imported_with_force_and_kept_as_the_backup) {
    shop s;
    std::filesystem::copy_file(s.old, s.db.db().file());
    // Read before the import, which puts the new database at the path the source has in this test.
    const std::string jet = read_bytes(s.old);
    importoptions o;
    o.force = true;
    o.source = s.db.db().file();
    const auto report = rentora::import_jet(s.db.db(), o);
    EXPECT_EQ(read_bytes(report.backup), jet);
    EXPECT_EQ(s.db.count("影片资料"), 3);
    EXPECT_EQ(entries(s.db.folder()), (std::set<std::string>{"cd.mdb", report.backup.filename().string()}));
}

TEST(import_cases, a_row_whose_place_on_its_page_is_damaged_is_reported_by_table_and_position) {
    shop s;
    std::string b = read_bytes(s.old);
    const std::size_t page = datapages(b, tdefof("客户")).at(0);
    // Row offsets start at byte 0x0e, two bytes each, low byte first. The second becomes 0x1fff,
    // or 8191, beyond a page of 4096. The two top bits stay clear, as with them set the row would
    // count as deleted and not be reported.
    b[page + 0x0e + 2] = '\xff';  // the second row's offset, far past the page
    b[page + 0x0e + 3] = '\x1f';
    write_bytes(s.old, b);
    const auto said = s.refused();
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0], "旧文件中有 1 行无法读取，没有写入任何数据。要跳过这些行继续导入，请加 --skip-bad。");
    // Compares the start of the line; what follows the reason is left open.
    EXPECT_EQ(said[1].rfind("客户 第 2 行：行位置无效", 0), 0u) << said[1];
    importoptions go;
    go.skipbad = true;
    s.run(go);
    EXPECT_EQ(rowsof(s.db, "客户"), std::vector<std::string>{"1|王五|13800001111|123456|wang@example.com"});
}

TEST(import_cases, a_row_that_access_marked_deleted_is_not_part_of_the_table_and_not_reported) {
    shop s;
    std::string b = read_bytes(s.old);
    const std::size_t page = datapages(b, tdefof("客户")).at(0);
    // Sets the two top bits of the offset's high byte and keeps the others, so the slot still
    // points at its row.
    b[page + 0x0e + 3] =
        static_cast<char>(b[page + 0x0e + 3] | 0xc0);  // the second row's deleted mark, as Access sets it
    const std::size_t tdef = 4096 * tdefof("客户");
    // Lowers the row count in the definition page from 2 to 1, so that it agrees with the row
    // still there.
    b[tdef + 16] = 1;  // Access counts the rows left
    write_bytes(s.old, b);
    const auto report = s.run();
    EXPECT_EQ(rowsof(s.db, "客户"), std::vector<std::string>{"1|王五|13800001111|123456|wang@example.com"});
    EXPECT_TRUE(report.skipped.empty());
    EXPECT_EQ(report.counts[2].read, 1u);
}

TEST(import_cases, a_long_text_whose_pages_are_lost_is_reported_not_imported_empty) {
    shop s;
    const std::string b = read_bytes(s.old);
    // Each match overwrites the one before, so the loop ends on the last such page. 0 can stand
    // for none found, as page 0 is the file's header.
    std::size_t last_lval = 0;  // the page of the third film's description
    for (std::size_t at = 0; at < b.size(); at += 4096) {
        if (b.compare(at + 4, 4, "LVAL") == 0) last_lval = at;
    }
    ASSERT_GT(last_lval, 0u);
    write_bytes(s.old, b.substr(0, last_lval));
    const auto said = s.refused();
    // The whole list is searched, so the line may stand anywhere among the others reported.
    EXPECT_NE(std::find(said.begin(), said.end(), "影片资料 第 3 行：列“影片介绍”的长文本无法读取"), said.end())
        << ::testing::PrintToString(said);
    EXPECT_EQ(entries(s.db.folder()), std::set<std::string>{});
}

TEST(import_cases, duplicate_numbers_stop_the_import_before_anything_is_written_and_each_is_listed) {
    auto tables = smallshop();
    auto& films = jetfixture::find(tables, "影片资料").rows;
    // These become rows 4 and 5, after the three films of smallshop(). Numbers differing only in
    // case count as the same, and the report adds the spelling where it differs from the first.
    films.push_back({t("F001"), t("英雄续集"), n(90), null, null, null, null, null, null, null, n(1), null});
    films.push_back({t("f001"), t("Hero"), n(90), null, null, null, null, null, null, null, n(1), null});
    auto& members = jetfixture::find(tables, "客户").rows;
    members.push_back({t("1"), t("王五二"), null, null, null});
    shop s(tables);
    const auto said = s.refused();
    EXPECT_EQ(
        said,
        (std::vector<std::string>{
            "旧文件中有重复的编号，新数据库不允许重复，没有写入任何数据。要给后出现的重复者新编号，请加 --renumber。",
            "影片资料 影片编号 F001：第 1 行 “英雄”，第 4 行 “英雄续集”，第 5 行 “Hero”（编号 f001）",
            "客户 客户号 1：第 1 行 “王五”，第 3 行 “王五二”"}));
    EXPECT_EQ(entries(s.db.folder()), std::set<std::string>{});
}

TEST(import_cases, with_renumber_later_duplicates_get_new_numbers_and_their_rows_follow_where_told_apart) {
    auto tables = smallshop();
    auto& films = jetfixture::find(tables, "影片资料").rows;
    films.push_back({t("F001"), t("英雄续集"), n(90), null, null, null, null, null, null, null, n(1), null});
    films.push_back({t("f001"), t("Hero"), n(90), null, null, null, null, null, null, null, n(1), null});
    // This later row already holds F001-2, so the first duplicate must go on to F001-3. The next
    // takes f001-4, keeping its own spelling, as 2 and 3 are taken whatever the case.
    films.push_back({t("F001-2"), t("已有此号"), n(90), null, null, null, null, null, null, null, n(1), null});
    jetfixture::find(tables, "演员").rows.push_back({t("Jet Li"), t("f001")});
    jetfixture::find(tables, "客户日志").rows.push_back({t("王五"), t("f001"), t("2026-12-20")});
    auto& members = jetfixture::find(tables, "客户").rows;
    members.push_back({t("1"), t("王五二"), null, null, null});
    // With 9 in use the duplicate member becomes 10, although 3 is free: a new member number goes
    // above the highest.
    members.push_back({t("9"), t("孙七"), null, null, null});
    shop s(tables);
    importoptions o;
    o.renumber = true;
    const auto report = s.run(o);
    EXPECT_EQ(s.db.rows("select 影片编号, 影片名称 from 影片资料"),
              (std::vector<std::string>{"F001|英雄", "F002|长片", "f003|Mid 中", "F001-3|英雄续集", "f001-4|Hero",
                                        "F001-2|已有此号"}));
    // "f001" can only mean the film that held exactly that number; "F001" stays
    // with the first film, as it could belong to either.
    EXPECT_EQ(s.db.rows("select 演员, 影片编号 from 演员 where 影片编号 like 'f001%'"),
              (std::vector<std::string>{"梁朝伟|F001", "张曼玉|F001", "Jet Li|f001-4"}));
    EXPECT_EQ(s.db.value("select 影片编号 from 客户日志 where 借盘时期 = '2026-12-20'"), "f001-4");
    EXPECT_EQ(s.db.rows("select 客户号, 客户姓名 from 客户"),
              (std::vector<std::string>{"1|王五", "2|赵六", "10|王五二", "9|孙七"}));
    ASSERT_EQ(report.renumbering.size(), 3u);
    const auto lines = report.lines();
    for (const char* want : {"重新编号：影片资料 第 4 行 “英雄续集” F001 → F001-3（编号 F001 的演员和租借记录 3 "
                             "行无法区分属于哪部影片，仍归第一部）",
                             "重新编号：影片资料 第 5 行 “Hero” f001 → f001-4（演员和租借记录随之改号 2 行）",
                             "重新编号：客户 第 3 行 “王五二” 1 → 10", "重新编号的记录：3 个"}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;
    }
}

TEST(import_cases, an_existing_cd_mdb_is_kept_unless_forced_and_then_kept_as_a_dated_backup_with_its_journal) {
    shop s;
    rentora::testing::testdb before;  // a working file with the administrator 店长
    std::filesystem::copy_file(before.db().file(), s.db.db().file());
    write_bytes(s.db.folder() / "cd.mdb-journal", "unfinished");
    const std::string original = read_bytes(s.db.db().file());

    const auto said = s.refused();
    EXPECT_NE(said.at(0).find("已经存在"), std::string::npos) << said[0];
    EXPECT_EQ(read_bytes(s.db.db().file()), original);
    EXPECT_EQ(entries(s.db.folder()), (std::set<std::string>{"cd.mdb", "cd.mdb-journal"}));

    importoptions o;
    o.force = true;
    const auto report = s.run(o);
    const std::string bak = report.backup.filename().string();
    // The time in the name changes from run to run, so its length is compared with a sample's. A
    // mismatch ends the test before the name is cut up below.
    ASSERT_EQ(bak.size(), std::string("cd.mdb.20261222-174216.bak").size()) << bak;
    EXPECT_EQ(bak.rfind("cd.mdb.20", 0), 0u);
    EXPECT_EQ(bak.substr(bak.size() - 4), ".bak");
    EXPECT_EQ(read_bytes(report.backup), original);
    EXPECT_EQ(read_bytes(s.db.folder() / (bak + "-journal")), "unfinished");
    EXPECT_EQ(entries(s.db.folder()), (std::set<std::string>{"cd.mdb", bak, bak + "-journal"}));
    // These administrators come from the old file; 店长 of the replaced database must be gone.
    EXPECT_EQ(s.db.rows("select 名字 from 管理员 order by rowid"), (std::vector<std::string>{"老板", "小李"}));

    // A second import in the same second keeps both older files.
    const auto again = s.run(o);
    EXPECT_NE(again.backup, report.backup);
    // The new cd.mdb, two backups and one journal: the first import had already moved the journal
    // away, so the second found none to keep.
    EXPECT_EQ(entries(s.db.folder()).size(), 4u);
}

}  // namespace
