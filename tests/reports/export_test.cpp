/*
 * Checks what savecsv(), writecsv() and writetable() produce from a report. A test fills a testdb,
 * takes a first window of rows with runreport() and hands that sheet to the writer with the same
 * options; where the sheet says there is more, the writer reads the remaining rows from the
 * database itself. CSV output is read back through parsecsv() after its first three bytes, the
 * UTF-8 mark, are cut off. The tests of saving also look at the folder, since a save must leave
 * neither a temporary file nor a damaged older one.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "fixture.h"
#include "reports/export.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::line;
using rentora::testing::tempfolder;
using rentora::testing::testdb;

namespace {

// A CSV reader as a spreadsheet reads: quoted fields may hold commas, quotes
// (doubled) and line breaks; lines end in CRLF.
std::vector<std::vector<std::string>> parsecsv(const std::string& text) {
    // Starts with one open row, and each CRLF closes a row and opens the next. A field is stored
    // only at a comma or a CRLF, so the text has to end in CRLF for its last field to count.
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Looks one character ahead to tell a doubled quote from a closing one: "a""b" gives
            // a"b. The extra step of i keeps the second quote from being read again as the closing
            // one.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += '"', ++i;
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().push_back(field), field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // Only the pair CR LF ends a row here. A lone LF falls through to the field, so a
            // writer that ended its lines with LF alone would yield no rows at all.
            rows.back().push_back(field), field.clear();
            rows.emplace_back();
            ++i;
        } else {
            field += c;
        }
    }
    // The CRLF after the last line has opened a row that nothing filled; without this each count
    // of rows would be one too high. An empty text gives no rows.
    if (rows.back().empty() && field.empty()) rows.pop_back();
    return rows;
}

// Binary mode keeps CR and LF as they are in the file. A file that cannot be opened reads as an
// empty string, on which the callers' substr(3) throws.
std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sets only the period and the day; the other options keep their defaults, such as the stock limit
// of 2 that the table test expects in its note.
reportoptions december() {
    reportoptions o;
    o.range = {"2026-12-01", "2026-12-31"};
    o.today = "2026-12-22";
    return o;
}

TEST(csv, a_saved_report_reads_back_whole_with_its_mark_headings_rows_and_total) {
    testdb t;
    // The names hold a comma, quotes and a line break, the characters that force a field into
    // quotes. F1 goes out twice at 5 and F2 once at 7, which gives 10 and 7 in the ranking and 17
    // in the total.
    line(t, "2026-12-01T09:00:00", "出租", "F1", "英雄, \"导演版\"", "甲", 5LL);
    line(t, "2026-12-01T10:00:00", "出租", "F1", "英雄, \"导演版\"", "乙", 5LL);
    line(t, "2026-12-02T10:00:00", "出租", "F2", "多行\n名字", "乙", 7LL);
    const auto o = december();
    tempfolder out;
    for (const reportkind k : {reportkind::top, reportkind::takings}) {
        const auto file = out.path() / "报表.csv";
        savecsv(file, t.db(), runreport(t.db(), k, o), o, true);  // the second replaces the first
        const std::string text = slurp(file);
        ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
        const auto rows = parsecsv(text.substr(3));
        if (k == reportkind::top) {
            // The headings are the first line, for a spreadsheet or a script.
            ASSERT_EQ(rows.size(), 3u);
            EXPECT_EQ(rows[0], (std::vector<std::string>{"名次", "影片编号", "影片名称", "出租次数", "出租金额"}));
            EXPECT_EQ(rows[1], (std::vector<std::string>{"1", "F1", "英雄, \"导演版\"", "2", "10"}));
            EXPECT_EQ(rows[2], (std::vector<std::string>{"2", "F2", "多行\n名字", "1", "7"}));
        } else {
            // Headings, one line for each of December's 31 days, also those without any trade, and
            // the total.
            ASSERT_EQ(rows.size(), 1u + 31u + 1u);
            EXPECT_EQ(rows[0][0], "日期");
            EXPECT_EQ(rows[1], (std::vector<std::string>{"2026-12-01", "0", "0", "2", "10", "10"}));
            EXPECT_EQ(rows.back(), (std::vector<std::string>{"合计", "0", "0", "3", "17", "17"}));
        }
        // Both reports are saved under one name, so a single entry shows that the second took the
        // place of the first.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), 1) << "no leftover file";
    }
}

TEST(csv, a_report_of_many_windows_is_saved_whole) {
    testdb t;
    // One recursive statement makes the 4500 loans, numbered 0 to 4499. They share one date, so
    // the date alone cannot order them.
    t.exec(
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < 4499) "
        "insert into 客户日志 (客户姓名, 影片编号, 借盘时期) select '客户' || i, 'F1', '2026-12-01' from n");
    const auto o = december();
    std::ostringstream out;
    // The sheet carries only 10 rows, so the other 4490 have to be read while writing. The first
    // and last customers checked below show that the order holds from the first window to the
    // last.
    writecsv(out, t.db(), runreport(t.db(), reportkind::out, o, 10), o);
    const auto rows = parsecsv(out.str().substr(3));
    ASSERT_EQ(rows.size(), 1u + 4500u);
    EXPECT_EQ(rows[1][1], "客户0");
    EXPECT_EQ(rows.back()[1], "客户4499");
}

TEST(csv, an_older_file_in_the_way_is_replaced_only_when_told_and_only_by_a_whole_report) {
    testdb t;
    t.addfilm("F1", "英雄", 1);
    tempfolder out;
    const auto file = out.path() / "库存.csv";
    std::ofstream(file) << "old";
    const auto o = december();
    const auto sheet = runreport(t.db(), reportkind::stock, o);
    // Without the last argument an existing file is not replaced.
    EXPECT_THROW(savecsv(file, t.db(), sheet, o), std::runtime_error);
    EXPECT_EQ(slurp(file), "old");
    // A failing save, here the read of the rows, keeps it too.
    t.exec(
        "insert into 客户日志 (客户姓名, 影片编号, 借盘时期) values ('甲', 'F1', '2026-12-01'), ('乙', 'F1', "
        "'2026-12-02')");
    // A window of 1 leaves the second loan in the database, so the save has to read it, and
    // dropping the table makes that read fail.
    const auto out1 = runreport(t.db(), reportkind::out, o, 1);
    ASSERT_TRUE(out1.more);
    t.exec("drop table 客户日志");
    // Replacing is allowed here, so the old text survives only if the new report takes the name
    // after it has been written whole.
    EXPECT_ANY_THROW(savecsv(file, t.db(), out1, o, true));
    EXPECT_EQ(slurp(file), "old");
    // The stock sheet was read in full before the table was dropped, so it can still be saved.
    savecsv(file, t.db(), sheet, o, true);
    EXPECT_EQ(parsecsv(slurp(file).substr(3)).back(), (std::vector<std::string>{"F1", "英雄", "1"}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), 1) << "no leftover file";
}

TEST(csv, a_planted_link_is_replaced_itself_and_its_target_kept) {
    testdb t;
    tempfolder out;
    const auto o = december();
    const auto sheet = runreport(t.db(), reportkind::stock, o);
    const auto target = out.path() / "victim";
    // Any write that went through one of the links below would change this text.
    std::ofstream(target) << "precious";
    const auto file = out.path() / "r.csv";
    // The old fixed temporary names and the final name itself, each a link to the victim.
    for (const auto& planted : {std::filesystem::path(file.string() + ".part"), out.path() / ".r.csv.part"}) {
        std::filesystem::create_symlink(target, planted);
    }
    savecsv(file, t.db(), sheet, o);
    EXPECT_EQ(slurp(target), "precious");
    std::filesystem::create_symlink(target, out.path() / "l.csv");
    EXPECT_THROW(savecsv(out.path() / "l.csv", t.db(), sheet, o), std::runtime_error);
    // Told to replace, it is refused still: only a regular file is ever replaced.
    EXPECT_THROW(savecsv(out.path() / "l.csv", t.db(), sheet, o, true), std::runtime_error);
    EXPECT_EQ(slurp(target), "precious");
    EXPECT_TRUE(std::filesystem::is_symlink(out.path() / "l.csv"));
    // The saved file is open to its owner alone, mode 0600; the mask leaves out the special bits
    // such as setuid.
    EXPECT_EQ(std::filesystem::status(out.path() / "r.csv").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// What a saved file may land on, told to replace: a regular file or a free
// name, whatever its length up to the system's limit; never a device, a pipe,
// a link (even one to a regular file) or a folder, each refused by what it is.
TEST(csv, only_a_regular_file_or_a_free_name_takes_a_saved_report) {
    testdb t;
    t.addfilm("F1", "英雄", 1);
    tempfolder out;
    const auto o = december();
    const auto sheet = runreport(t.db(), reportkind::stock, o);
    namespace fs = std::filesystem;
    const fs::path dir = out.path();
    std::ofstream(dir / "old.csv") << "old";
    std::ofstream(dir / "victim") << "precious";
    ASSERT_EQ(::mkfifo((dir / "pipe.csv").c_str(), 0600), 0);
    fs::create_symlink(dir / "victim", dir / "link.csv");
    // A link whose target is itself an entry under /proc: the refusal names the link, not what
    // lies at its far end.
    fs::create_symlink("/proc/self/fd/1", dir / "stdout.csv");
    fs::create_directory(dir / "folder.csv");
    // 255 bytes is the usual limit for a name on Linux. The cases take 254, 255 and 256, so a
    // temporary name made by adding to the chosen one would not fit for the first two, though both
    // must be saved.
    const std::string longest(254, 'a'), toolong(256, 'a');
    struct target {
        fs::path file;
        std::string refused;  // empty: saved there
    };
    const target cases[] = {
        {dir / "new.csv", ""},
        {dir / "old.csv", ""},
        {dir / longest, ""},
        {dir / (longest + "b"), ""},
        {dir / "pipe.csv", "是命名管道，不是普通的文件，没有写入它"},
        {dir / "link.csv", "是符号链接，不是普通的文件，没有写入它"},
        {dir / "stdout.csv", "是符号链接，不是普通的文件，没有写入它"},
        {dir / "folder.csv", "是文件夹，不是普通的文件，没有写入它"},
        {"/dev/null", "是设备，不是普通的文件，没有写入它"},
        {"/dev/full", "是设备，不是普通的文件，没有写入它"},
        {dir / toolong, "文件名太长"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        struct stat before {};
        // lstat() looks at a link itself and not at its target. It fails for a free name and for
        // the name that is too long, so was is false for both.
        const bool was = ::lstat(c.file.c_str(), &before) == 0;
        std::string said;
        // std::filesystem::filesystem_error derives from std::runtime_error too, so an error of
        // the file system also ends up in said.
        try {
            savecsv(c.file, t.db(), sheet, o, true);
        } catch (const std::runtime_error& e) {
            said = e.what();
        }
        if (c.refused.empty()) {
            EXPECT_EQ(said, "");
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.file)));
            EXPECT_EQ(parsecsv(slurp(c.file).substr(3)).back(), (std::vector<std::string>{"F1", "英雄", "1"}));
            continue;
        }
        // The message is searched and not compared whole, since it may hold more than this part,
        // such as the path.
        EXPECT_NE(said.find(c.refused), std::string::npos) << said;
        struct stat after {};
        ASSERT_EQ(::lstat(c.file.c_str(), &after) == 0, was);
        if (was) {
            // The same inode and mode mean that the very same object is still there, not a new one
            // made under its name.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
        }
    }
    EXPECT_EQ(slurp(dir / "victim"), "precious");
    // Nothing is left beside the names, refused or saved.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
    // directory_iterator promises no order, so the names are sorted before they are compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{longest, longest + "b", "folder.csv", "link.csv", "new.csv", "old.csv",
                                              "pipe.csv", "stdout.csv", "victim"}));
}

TEST(csv, a_cell_that_begins_like_a_formula_stays_text) {
    testdb t;
    // A text that starts with =, +, -, @, a tab or a CR gets an apostrophe in front and is put in
    // quotes, so -2+3 is written as "'-2+3". An equals sign further in, or a leading apostrophe,
    // changes nothing.
    const struct {
        const char* name;
        const char* written;
    } cases[] = {
        {"=HYPERLINK(\"http://x\",\"点我\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"点我\"\")\""},
        {"+1+1", "\"'+1+1\""},
        {"-2+3", "\"'-2+3\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\tcmd", "\"'\tcmd\""},
        {"\r=1", "\"'\r=1\""},
        {"英雄=好", "英雄=好"},
        {"'引号", "'引号"},
        {"-", "\"'-\""},
    };
    int n = 0;
    for (const auto& c : cases) t.addfilm("F" + std::to_string(++n), c.name, 1);
    const auto o = december();
    std::ostringstream out;
    writecsv(out, t.db(), runreport(t.db(), reportkind::stock, o), o);
    const std::string text = out.str();
    // The numbers start over, so both loops must go through the cases in the same order for F1 to
    // F9 to meet their own texts.
    n = 0;
    for (const auto& c : cases) {
        const std::string line = "F" + std::to_string(++n) + "," + c.written + ",1\r\n";
        EXPECT_NE(text.find(line), std::string::npos) << c.name << "\n" << text;
    }
    // A number stays a number, its minus sign and all.
    std::ostringstream numbers;
    // This sheet is built by hand and not by runreport(). -3 and -1.5 stay bare while - and -2+3
    // above do not: the whole cell has to be a number, its first character does not decide.
    reportsheet sheet;
    sheet.headings = {"天数"};
    sheet.rows.resize(2);
    sheet.rows[0].cells = {"-3"};
    sheet.rows[1].cells = {"-1.5"};
    writecsv(numbers, t.db(), sheet, o);
    EXPECT_EQ(numbers.str(), "\xEF\xBB\xBF天数\r\n-3\r\n-1.5\r\n");
}

TEST(table, columns_line_up_on_a_terminal_with_chinese_taking_two_columns) {
    testdb t;
    t.addfilm("F1", "英雄", 1);
    t.addfilm("F22", "Matrix", -12);
    const auto o = december();
    std::ostringstream out;
    // Widths are counted in terminal columns: 8 + 2 + 8 + 2 + 4 gives the 24 dashes. Names are
    // filled up on the right and numbers on the left, and the lowest stock comes first.
    writetable(out, t.db(), runreport(t.db(), reportkind::stock, o), o);
    EXPECT_EQ(out.str(),
              "库存不足\n"
              "总数不超过 2 的影片共 2 部\n"
              "\n"
              "影片编号  影片名称  总数\n"
              "------------------------\n"
              "F22       Matrix     -12\n"
              "F1        英雄         1\n");
    // Two characters of two columns and one of one make 5, where the UTF-8 text has 7 bytes.
    EXPECT_EQ(textwidth("英雄A"), 5u);
}

}  // namespace
