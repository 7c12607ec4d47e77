/*
 * Checks a grid that collects its rows in slices by calls of more or findall and reads cells when
 * asked for them. Tests that need the state between slices start from unread, the others from
 * query, which has already found a first slice. Because the database can change between slices,
 * the tests also fix what the grid shows after an edit, a deletion, an insertion or the ruin of
 * the file.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "data/dberror.h"
#include "store/dblink.h"
#include "store/gridrows.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::testdb;

namespace {

using namespace std::chrono_literals;

// `n` films F1..Fn; every third one by 导演乙, the others by 导演甲.
void films(testdb& t, int n) {
    // The stock equals the film's number, so a row can be recognised by a numeric cell as well as
    // by its text. 影片介绍 stays Null for the test of empty cells.
    t.exec(
        "with recursive k(i) as (select 1 union all select i + 1 from k where i < ?) "
        "insert into 影片资料 (影片编号, 影片名称, 时间长度, 导演, 发行年度, 影片介绍, 购买价格, 影片类型, 影片语言, "
        "影片格式, 总数, 出租价格) select 'F' || i, '影片' || i, 90, case when i % 3 = 0 then '导演乙' else '导演甲' "
        "end, "
        "2001, null, 30, '动作', '国语', 'DVD', i, 5 from k",
        {dbvalue(static_cast<long long>(n))});
}

// The grid's rows as a search gives them: the first slice found.
gridrows query(testdb& t, const std::string& rest, const dbparams& params = {}) {
    // The link ends with this function, so the returned grid has to go on working without it.
    dblink link(t.db());
    link.opendb("select * from 影片资料 " + rest, params);
    return link.myrec.results();
}

// The same before any slice.
gridrows unread(testdb& t, const std::string& rest) { return gridrows(t.db().connect(), "影片资料", rest, {}); }

// Copies each cell into a string of its own, so the list does not depend on the grid's later
// reads.
std::vector<std::string> column(const gridrows& g, std::size_t col) {
    std::vector<std::string> out;
    for (std::size_t r = 0; r < g.rows(); ++r) out.emplace_back(g.cell(r, col));
    return out;
}

TEST(gridrows, slices_find_every_row_once_in_table_order_whatever_the_budget) {
    testdb t;
    films(t, 3000);
    // Of 3000 films every third is by 导演乙, which leaves 2000 for 导演甲.
    for (const auto& [rest, count] : {std::pair<std::string, std::size_t>{"", 3000}, {"where 导演 = '导演甲'", 2000}}) {
        SCOPED_TRACE(rest);
        gridrows g = unread(t, rest);
        EXPECT_EQ(g.rows(), 0u);
        EXPECT_FALSE(g.complete());
        // Starts at 1 because the loop does not count the last call, the one that returns true.
        int slices = 1;
        while (!g.more(0us)) ++slices;
        EXPECT_GT(slices, 2);  // a budget of nothing still makes headway, 256 rows at a time
        ASSERT_EQ(g.rows(), count);
        EXPECT_TRUE(g.complete());
        EXPECT_DOUBLE_EQ(g.progress(), 1.0);
        std::vector<std::string> want;
        // The expected order is that of insertion; sorted as text, F10 would come before F2.
        for (int i = 1; i <= 3000; ++i) {
            if (rest.empty() || i % 3 != 0) want.push_back("F" + std::to_string(i));
        }
        EXPECT_EQ(column(g, 0), want);
    }
}

TEST(gridrows, cells_hold_the_engine_text_numbers_and_null_as_empty) {
    testdb t;
    films(t, 300);
    // No film has a stock of -1. A result without rows must still carry its twelve column names.
    gridrows g = query(t, "where 总数 = ?", {dbvalue(-1LL)});
    EXPECT_EQ(g.rows(), 0u);
    EXPECT_EQ(g.header().size(), 12u);
    g = query(t, "where 影片编号 = ?", {dbvalue(std::string("f299"))});
    ASSERT_EQ(g.rows(), 1u);
    EXPECT_EQ(g.cell(0, 1), "影片299");
    EXPECT_EQ(g.cell(0, 5), "");      // Null
    EXPECT_EQ(g.cell(0, 10), "299");  // a whole number
    EXPECT_EQ(g.cell(0, 12), "");     // no such column
    EXPECT_EQ(g.cell(1, 0), "");      // no such row
    t.exec("update 影片资料 set 时间长度 = 1.5 where 影片编号 = 'F299'");
    g = query(t, "where 影片编号 = 'F299'");
    EXPECT_EQ(g.cell(0, 2), "1.5");
}

TEST(gridrows, reading_back_and_forth_over_a_large_result_gives_each_row_its_own_cells) {
    testdb t;
    films(t, 5000);
    gridrows g = query(t, "");
    g.findall();
    // The jumps go both ways, touch neighbouring rows in reverse and return to row 4999 after
    // others were read, so a cell left over from an earlier read would show. Row r must hold film
    // r + 1.
    for (std::size_t r : {4999u, 0u, 64u, 63u, 2500u, 4999u, 1u, 3000u, 128u, 4000u}) {
        EXPECT_EQ(g.cell(r, 0), "F" + std::to_string(r + 1));
        EXPECT_EQ(g.cell(r, 10), std::to_string(r + 1));
    }
}

TEST(gridrows, no_read_lock_is_held_between_slices_and_changes_in_between_show) {
    testdb t;
    films(t, 2000);
    gridrows g = unread(t, "where 导演 = '导演甲'");
    g.more(0us);
    // Of 2000 films 666 are by 导演乙, leaving 1334. The first slice must stop short of that, or the
    // writes below would not fall between two slices.
    ASSERT_LT(g.rows(), 1334u);
    // A writer commits between two slices without waiting for the grid.
    const auto t0 = std::chrono::steady_clock::now();
    {
        auto writer = t.db().connect();
        writer->execute("begin immediate");
        writer->execute("update 影片资料 set 影片名称 = '改过' where 影片编号 = 'F1'");
        writer->execute("delete from 影片资料 where 影片编号 = 'F2'");
        writer->execute("insert into 影片资料 (影片编号, 导演) values ('新片', '导演甲')");
        writer->execute("commit");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);  // well below the 2 s busy wait
    g.findall();
    // F2 was in the first slice and keeps its place in the count although it is deleted, so the
    // new film makes 1335.
    EXPECT_EQ(g.rows(), 1334u + 1);  // the new film comes after the last found
    EXPECT_EQ(g.cell(g.rows() - 1, 0), "新片");
    EXPECT_EQ(g.cell(0, 1), "改过");  // cells are read when looked at
    EXPECT_EQ(g.cell(1, 0), "");      // F2 was found, then deleted: empty cells
    // F3 is by 导演乙 and was never in the result, so F4 follows F2. The deleted row keeps its
    // position and later rows do not move up.
    EXPECT_EQ(g.cell(2, 0), "F4");
}

TEST(gridrows, a_file_gone_ends_the_search_with_the_rows_found_and_says_why) {
    testdb t;
    films(t, 2000);
    gridrows g = unread(t, "");
    g.more(0us);
    const std::size_t found = g.rows();
    {
        // The file's bytes overwritten where they lie.
        const auto size = std::filesystem::file_size(t.db().file());
        // Opening for both reading and writing keeps the file from being truncated, so the same
        // file keeps its size and only its content is ruined.
        std::fstream(t.db().file(), std::ios::in | std::ios::out | std::ios::binary) << std::string(size, 'x');
    }
    // True means the search is over, not that it succeeded; failure() tells the two apart.
    EXPECT_TRUE(g.more(1s));
    EXPECT_TRUE(g.complete());
    EXPECT_FALSE(g.failure().empty());
    EXPECT_GE(g.rows(), found);
    // Only the absence of an exception is required here, since a cell of a ruined file may have
    // nothing to show.
    EXPECT_NO_THROW((void)g.cell(found - 1, 0));
}

TEST(gridrows, clear_gives_back_the_rows_and_the_connection) {
    testdb t;
    films(t, 1000);
    gridrows g = query(t, "");
    g.findall();
    (void)g.cell(999, 0);
    // The grid must account for more than one 8-byte number per row, over 8000 bytes here, so that
    // the zero after clear means something.
    EXPECT_GT(g.bytes(), 1000 * sizeof(long long));
    g.clear();
    EXPECT_EQ(g.rows(), 0u);
    EXPECT_EQ(g.columns(), 0u);
    // A cleared grid counts as complete, so a caller looping until the search is done stops at
    // once.
    EXPECT_TRUE(g.complete());
    EXPECT_EQ(g.bytes(), 0u);
    EXPECT_EQ(g.cell(0, 0), "");
}

}  // namespace
