// The rows of a table as Jet lays them out on its pages: moved and deleted
// rows, a stale row count, damaged maps and pages, and what libmdb says.
#include <cstring>
#include <fstream>

#include "fixture.h"
#include "store/schema.h"

using namespace importtest;
using rentora::importoptions;

namespace {

// Checks how rows are found on Jet pages by writing a good old file, changing chosen bytes in it
// and importing the result. The helpers find the place to change: tdefof gives a table's
// definition page, firstpage the table's first data page, and slotword a row's entry in that
// page's slot list. Some damage costs one row, which skipbad lets the import pass over; damage to
// a table's map or page count refuses the whole file. These offsets hold for the fixture writer's
// layout, so a change there must be matched here.
void write_bytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string read_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The writer gives table i of its list the definition page 3 + i, and a
// table's data pages name it in bytes 4 to 7 (Jet 4, 4096-byte pages).
std::uint32_t tdefof(const std::string& table) {
    const auto& all = rentora::schema_tables();
    // The table at index 1 has its definition on page 4; an unknown name gives 0.
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].name == table) return static_cast<std::uint32_t>(3 + i);
    }
    return 0;
}

std::size_t firstpage(const std::string& file, std::uint32_t tdef) {
    for (std::size_t at = 0; at + 4096 <= file.size(); at += 4096) {
        // The owner is stored low byte first, so copying its four bytes gives the number on a
        // little-endian machine.
        std::uint32_t owner = 0;
        std::memcpy(&owner, &file[at + 4], 4);
        // Byte 0 is 1 on a data page, so a definition or map page cannot match. A result of 0
        // means none was found, since page 0 is the file's header.
        if (file[at] == 1 && owner == tdef) return at;
    }
    return 0;
}

// Slot r of the Jet 4 data page at `page`: its word, flags and offset.
unsigned slotword(const std::string& b, std::size_t page, int r) {
    // Slots are two bytes each from 0x0e, low byte first, so row 1 has its word at page + 0x10.
    // The casts keep a byte of 0x80 or more from being sign-extended over the other bits.
    const std::size_t at = page + 0x0e + 2 * static_cast<std::size_t>(r);
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

std::vector<jetfixture::table> withactors() {
    auto tables = smallshop();
    auto& actors = jetfixture::find(tables, "演员");
    actors.rows.clear();
    // Five different names show by themselves which row was lost or read out of order; their
    // indices 0 to 4 are the ones the cases below use.
    for (const char* a : {"甲", "乙", "丙", "丁", "戊"}) actors.rows.push_back({t(a), t("F001")});
    return tables;
}

std::vector<std::string> actorsof(rentora::testing::testdb& db) {
    // Ordering by rowid gives the rows as they were inserted, so the comparisons also check the
    // order of reading.
    return db.rows("select 演员 from 演员 order by rowid");
}

TEST(import_pages, moved_and_deleted_rows_are_read_as_jet_marks_them_in_their_slots) {
    const struct {
        const char* name;
        std::vector<std::size_t> moved, deleted;
        int marked;  // a live row whose slot is then marked 0x8000 alone, its bytes kept; -1 for none
        std::vector<std::string> actors;
    } cases[] = {
        {"a moved row, read where its pointer stands", {1}, {}, -1, {"甲", "乙", "丙", "丁", "戊"}},
        {"a deleted row, its bytes still on the page", {}, {}, 2, {"甲", "乙", "丁", "戊"}},
        {"a deleted moved row", {1}, {1}, -1, {"甲", "丙", "丁", "戊"}},
        {"all three on one page", {1, 3}, {3}, 4, {"甲", "乙", "丙"}},
    };
    for (const int version : {4, 3}) {
        for (const auto& c : cases) {
            const std::string what = std::string(c.name) + ", Jet " + std::to_string(version);
            auto tables = withactors();
            auto& actors = jetfixture::find(tables, "演员");
            actors.moved = c.moved;
            actors.deleted = c.deleted;
            // The slot is marked only after the writer has counted the row, so the count is set
            // beforehand to the rows that stay live. In the second case that is 4 of 5; a count of
            // 5 would be reported as a missing row.
            if (c.marked >= 0) actors.stated = static_cast<long long>(c.actors.size());
            jetfixture::options o;
            o.version = version;
            shop s(tables, o);
            if (c.marked >= 0) {
                std::string b = read_bytes(s.old);
                // firstpage knows only Jet 4's 4096-byte pages, so the search is repeated here
                // with 2048 bytes for Jet 3.
                const std::size_t pg = version == 4 ? 4096 : 2048;
                std::size_t page = 0;
                for (std::size_t at = 0; at + pg <= b.size() && page == 0; at += pg) {
                    std::uint32_t owner = 0;
                    std::memcpy(&owner, &b[at + 4], 4);
                    if (b[at] == 1 && owner == tdefof("演员")) page = at;
                }
                // Jet 3 slots start at 0x0a instead of 0x0e. Row 2 in Jet 4 lies at page + 0x0e +
                // 4.
                const std::size_t slot = page + (version == 4 ? 0x0e : 0x0a) + 2 * static_cast<std::size_t>(c.marked);
                // The high byte is the second one, so 0x80 there sets 0x8000 in the word and
                // leaves the row's offset as it was.
                b[slot + 1] = static_cast<char>(b[slot + 1] | 0x80);
                write_bytes(s.old, b);
            }
            const auto report = s.run();
            EXPECT_EQ(actorsof(s.db), c.actors) << what;
            EXPECT_TRUE(report.skipped.empty()) << what << ::testing::PrintToString(report.lines());
            // counts[1] belongs to 演员; deleted rows are not counted as read.
            EXPECT_EQ(report.counts[1].read, c.actors.size()) << what;
        }
    }
}

TEST(import_pages, a_moved_row_whose_pointer_leaves_the_table_is_a_bad_row) {
    auto tables = withactors();
    jetfixture::find(tables, "演员").moved = {1};
    shop s(tables);
    std::string b = read_bytes(s.old);
    const std::size_t page = firstpage(b, tdefof("演员"));
    const unsigned w = slotword(b, page, 1);
    // The row must be marked as moved and not as deleted, or the offset taken below would not lead
    // to a pointer.
    ASSERT_EQ(w & 0xc000, 0x4000u);
    // The low 13 bits of the slot word are the offset within the page. The pointer found there is
    // a row byte followed by a three-byte page number, low byte first.
    const std::size_t ptr = page + (w & 0x1fff);
    b[ptr] = 0;  // row 0 of page 1, the usage maps' page
    b[ptr + 1] = 1;
    b[ptr + 2] = b[ptr + 3] = 0;
    write_bytes(s.old, b);
    const auto said = s.refused();
    ASSERT_EQ(said.size(), 2u) << ::testing::PrintToString(said);
    EXPECT_EQ(said[1].rfind("演员 第 2 行：移动过的行找不到", 0), 0u) << said[1];
    importoptions go;
    go.skipbad = true;
    // Force is not needed although this is the second import, because the refused one left no
    // cd.mdb.
    s.run(go);
    EXPECT_EQ(actorsof(s.db), (std::vector<std::string>{"甲", "丙", "丁", "戊"}));
}

// A file Access did not close cleanly can keep a row count that is stale.
TEST(import_pages, the_pages_are_read_whatever_the_definition_counts_and_a_difference_is_told) {
    const struct {
        long long stated;
        bool refused;  // fewer rows than stated: the file may have lost pages
        const char* line;
    } cases[] = {
        {0, false, "影片资料：表的定义记有 0 行，数据页中有 3 行（旧文件可能没有正常关闭），已全部读出"},
        {1, false, "影片资料：表的定义记有 1 行，数据页中有 3 行（旧文件可能没有正常关闭），已全部读出"},
        {5, true, "跳过：影片资料 第 4 行：表的定义记有 5 行，只找到 3 行（文件被截断或已损坏）"},
    };
    for (const auto& c : cases) {
        auto tables = smallshop();
        jetfixture::find(tables, "影片资料").stated = c.stated;
        shop s(tables);
        importoptions o;
        // Too few rows stop the import until skipbad is set, while too many are read without any
        // option. With 5 stated and 3 found, the line names row 4, the first one missing.
        if (c.refused) {
            EXPECT_FALSE(s.refused().empty()) << c.stated;
            o.skipbad = true;
        }
        const auto lines = s.run(o).lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "影片资料：读出 3 行，写入 3 行"), lines.end())
            << ::testing::PrintToString(lines);
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << ::testing::PrintToString(lines);
        EXPECT_EQ(s.db.count("影片资料"), 3) << c.stated;
        // The difference must be told once, not both as a remark and as a skipped row.
        const auto said = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("表的定义记有") != std::string::npos;
        });
        EXPECT_EQ(said, 1) << ::testing::PrintToString(lines);
    }
    // A file whose count agrees with its pages must not mention it.
    shop fine;
    const auto lines = fine.run().lines();
    for (const auto& l : lines) EXPECT_EQ(l.find("表的定义记有"), std::string::npos) << l;
}

// Each damage is refused by the table's name, whatever the options, and
// nothing libmdb says in English reaches the terminal.
TEST(import_pages, a_damaged_map_or_page_is_refused_by_table_whatever_the_options_and_libmdb_stays_quiet) {
    const struct {
        const char* name;
        std::function<void(std::string&)> spoil;
        std::string message;
    } cases[] = {
        {"the used-pages map's row number past the rows of its page",
         [](std::string& b) { b[4096 * tdefof("演员") + 55] = '\x30'; }, "旧文件中表“演员”的页表无法读取"},
        {"the used-pages map's row number far past the page",
         [](std::string& b) { b[4096 * tdefof("演员") + 55] = '\xfe'; }, "旧文件中表“演员”的页表无法读取"},
        {"a used-pages map of a kind libmdb does not know",
         [](std::string& b) {
             // Two maps each make the slot 2 * (definition page - 2): page 3 has slot 2 and page 4
             // has slot 4. Slots 0 and 1 come before the shop tables' maps.
             const std::size_t maps = 4096;  // page 1; the tables' maps in order, two each
             const unsigned w = slotword(b, maps, 2 * static_cast<int>(tdefof("演员") - 2));
             // The first byte of a map tells its kind.
             b[maps + (w & 0x1fff)] = 3;
         },
         "旧文件中表“演员”的页表无法读取"},
        {"a page that states 2,047 rows",
         [](std::string& b) {
             const std::size_t page = firstpage(b, tdefof("演员"));
             // The row count is stored low byte first, so these bytes make 0x07ff, or 2,047. That
             // many two-byte slots need 4,094 bytes after the 14-byte head, more than the page
             // holds.
             b[page + 0x0c] = '\xff';
             b[page + 0x0d] = '\x07';
         },
         "旧文件中表“演员”的第 "},
    };
    for (const auto& c : cases) {
        for (const bool skip : {false, true}) {
            // A new shop for each run, because spoil changes the old file itself.
            shop s;
            std::string b = read_bytes(s.old);
            c.spoil(b);
            write_bytes(s.old, b);
            importoptions o;
            o.skipbad = skip;
            o.renumber = skip;
            ::testing::internal::CaptureStderr();
            // Only the import runs between the start and end of the capture, so spoken holds what
            // it wrote to standard error.
            const auto said = s.refused(o);
            const std::string spoken = ::testing::internal::GetCapturedStderr();
            ASSERT_FALSE(said.empty()) << c.name;
            // A find that must succeed at 0 tests the beginning only; the last case's message
            // stops before the page number.
            EXPECT_EQ(said[0].rfind(c.message, 0), 0u) << c.name << ": " << said[0];
            EXPECT_NE(said[0].find("没有导入任何数据"), std::string::npos) << c.name << ": " << said[0];
            EXPECT_EQ(spoken, "") << c.name;
            EXPECT_EQ(entries(s.db.folder()), std::set<std::string>{}) << c.name;
        }
    }
}

TEST(import_pages, a_row_libmdb_cannot_crack_is_reported_in_chinese_and_its_english_kept_off_the_terminal) {
    shop s;
    std::string b = read_bytes(s.old);
    // The first actor's row ends at the page end: its end-of-data offset
    // (before two column offsets, their count and the null mask) far past the row.
    const std::size_t end = firstpage(b, tdefof("演员")) + 4096;
    b[end - 9] = '\xf0';
    b[end - 8] = '\x0f';
    write_bytes(s.old, b);
    importoptions go;
    go.skipbad = true;
    ::testing::internal::CaptureStderr();
    const auto report = s.run(go);
    const std::string spoken = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(spoken, "");
    ASSERT_EQ(report.skipped.size(), 1u) << ::testing::PrintToString(report.lines());
    EXPECT_EQ(report.skipped[0].table, "演员");
    EXPECT_EQ(report.skipped[0].position, 1u);
    // The shop has four actors and only the first is lost, so one bad row does not cost the others
    // on its page.
    EXPECT_EQ(s.db.count("演员"), 3);
}

TEST(import_pages, missing_tables_are_all_named_and_an_access_lock_file_beside_the_file_is_warned_of) {
    auto tables = smallshop();
    tables.erase(std::remove_if(tables.begin(), tables.end(),
                                [](const jetfixture::table& t) { return t.name == "影片格式" || t.name == "自定义"; }),
                 tables.end());
    shop lacking(tables);
    // The list has one entry: both tables are named in the message itself, with no detail lines.
    EXPECT_EQ(lacking.refused(), std::vector<std::string>{"旧文件中没有表“影片格式”、“自定义”，没有写入任何数据。"});
    EXPECT_EQ(entries(lacking.db.folder()), std::set<std::string>{});

    const std::string warning =
        "注意：旧文件旁有 old.ldb，Access 可能仍开着旧文件，尚未写入的修改不在导入的数据中；请关闭 Access 后再导入一次";
    shop open;
    auto lines = open.run().lines();
    EXPECT_EQ(std::find(lines.begin(), lines.end(), warning), lines.end());
    write_bytes(open.oldfolder.path() / "old.ldb", "locked");
    importoptions o;
    // The first import already made cd.mdb, so the second must be allowed to replace it.
    o.force = true;
    lines = open.run(o).lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), warning), lines.end()) << ::testing::PrintToString(lines);
}

}  // namespace
