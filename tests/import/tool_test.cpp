// The import command as a shop owner runs it: what it prints and its exit codes.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>

#include "fixture.h"
#include "shell/instance.h"
#include "store/passwords.h"

using namespace importtest;

namespace {

// Runs the built rentora-db program through a shell and judges it by its exit code, its text and
// the folder it leaves. The first test makes one folder go through a refusal, an import and a
// replacement in turn. The second gives every entry of a table a new place: the entry shapes the
// old file's contents, arranges the folder, names the arguments and checks the result. Exit code 0
// means imported, 1 refused and 2 a command line that cannot be used.
struct result {
    int code;
    std::string out;  // standard output and standard error together
};

// Runs the tool on `folder`, from within `cwd` when one is given, with one line of standard input when given.
result tool(const std::filesystem::path& folder, const std::string& args, const std::filesystem::path& cwd = {},
            const std::string& input = {}) {
    // The paths stand in single quotes so that the shell takes them whole, and 2>&1 puts errors
    // into the same pipe, where the checks look for both.
    std::string command = "RENTORA_DB_PASSWORD=jq '" RENTORA_DB "' --dir '" + folder.string() + "' " + args + " 2>&1";
    // The tool stays last in the pipe, so the shell's exit status is the tool's and not that of
    // printf.
    if (!input.empty()) command = "printf '%s\\n' '" + input + "' | " + command;
    // The cd is put in front last so that it covers the whole pipe; if it fails, the tool is not
    // run.
    if (!cwd.empty()) command = "cd '" + cwd.string() + "' && " + command;
    FILE* p = popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // A shell ended by a signal has no exit code; -1 matches none of the codes expected below.
    const int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(import_tool, the_command_imports_refuses_to_replace_without_force_and_lists_duplicates) {
    auto tables = smallshop();
    // A second customer with number 2 makes the plain import fail and gives --renumber something
    // to do: numbers 1 and 2 are in use, so 钱八 gets 3.
    jetfixture::find(tables, "客户").rows.push_back({t("2"), t("钱八"), null, null, null});
    shop s(tables);
    const std::string old = "'" + s.old.string() + "'";

    auto r = tool(s.db.folder(), "import " + old);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("rentora-db: 旧文件中有重复的编号"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n  客户 客户号 2：第 2 行 “赵六”，第 3 行 “钱八”\n"), std::string::npos) << r.out;
    // Empty means that the refusal also left no rentora.lock behind.
    EXPECT_EQ(entries(s.db.folder()), std::set<std::string>{});

    r = tool(s.db.folder(), "import " + old + " --renumber");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("客户：读出 3 行，写入 3 行\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("重新编号：客户 第 3 行 “钱八” 2 → 3\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("仍是明文密码的管理员：2 个"), std::string::npos) << r.out;
    EXPECT_EQ(s.db.value("select 客户号 from 客户 where 客户姓名 = '钱八'"), "3");

    // The same command as before, refused now only because its first run made cd.mdb.
    r = tool(s.db.folder(), "import " + old + " --renumber");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("已经存在；要替换它（原文件会保留为 .bak），请加 --force。"), std::string::npos) << r.out;

    r = tool(s.db.folder(), "import " + old + " --renumber --force");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("原来的 cd.mdb 已保留为 "), std::string::npos) << r.out;
    EXPECT_EQ(entries(s.db.folder()).size(), 3u);  // the new file, the old one kept, and rentora.lock

    // No file named, and then an unknown flag: both are mistakes in the command and not failed
    // imports.
    EXPECT_EQ(tool(s.db.folder(), "import").code, 2);
    EXPECT_EQ(tool(s.db.folder(), "import " + old + " --sideways").code, 2);
}

}  // namespace

namespace {

std::string read_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_bytes(const std::filesystem::path& p, const std::string& bytes) {
    // The unnamed stream closes at the end of the statement, so the bytes are in the file before
    // anything reads it.
    std::ofstream(p, std::ios::binary) << bytes;
}

// A shop's folder as a case leaves it before the tool runs.
struct place {
    shop s;
    // Declared after s and so destroyed before it: the lock is given up while the shop still
    // exists.
    std::unique_ptr<rentora::instancelock> running;  // the program, as far as the tool can tell
    explicit place(const std::vector<jetfixture::table>& tables, jetfixture::options o = {}) : s(tables, o) {}
};

// The functions run in the order tables, arrange, check, with the old file written after the first
// and the tool run before the last. The two fields at the end have defaults, so a case names them
// only when it needs them.
struct toolcase {
    const char* name;
    std::function<void(std::vector<jetfixture::table>&, jetfixture::options&)> tables;  // the old file's contents
    std::function<void(place&)> arrange;  // what else the case needs, once the file is written
    std::string args;                     // after "import"; OLD stands for the old file
    int code;
    std::vector<std::string> said;      // parts of what the tool prints
    std::function<void(place&)> check;  // the folder afterwards
    bool inplace = false;               // run from the shop's folder on its own cd.mdb
    std::string input = {};
};

auto keep = [](std::vector<jetfixture::table>&, jetfixture::options&) {};
auto nothing = [](place&) {};
// Strict on purpose: a lock, a journal or a half-written file left by a refused import fails it as
// much as a cd.mdb would.
auto untouched = [](place& p) { EXPECT_EQ(entries(p.s.db.folder()), std::set<std::string>{}); };
auto imported = [](place& p) { EXPECT_EQ(p.s.db.count("影片资料"), 3); };

auto jet3 = [](std::vector<jetfixture::table>&, jetfixture::options& o) { o.version = 3; };
auto deleted = [](std::vector<jetfixture::table>& t, jetfixture::options&) {
    // Only row 1, 路人, remains.
    jetfixture::find(t, "客户日志").deleted = {0, 2};  // a page's first row, slot at the page end, and its last
};
auto cut = [](std::size_t extra) {
    // Keeps pages 0 to 12, which is 53,248 bytes, and then extra bytes of the next. With 0 or 100
    // extra bytes the first page that is not whole is page 13, so both cases expect the same
    // number.
    return [extra](place& p) { write_bytes(p.s.old, read_bytes(p.s.old).substr(0, 4096 * 13 + extra)); };
};
auto levels = [](std::vector<const char*> to) {
    // The list is captured by value, because the returned function runs after levels has ended.
    return [to](std::vector<jetfixture::table>& t, jetfixture::options&) {
        auto& admins = jetfixture::find(t, "管理员").rows;
        // Only as many administrators change as there are levels given, and no more may be given
        // than the table has. One level makes 老板 an ordinary administrator like 小李, which leaves
        // no senior one.
        for (std::size_t i = 0; i < to.size(); ++i) admins[i][2] = std::string(to[i]);
    };
};
auto bosses = [](std::vector<jetfixture::table>& t, jetfixture::options&) {
    auto& admins = jetfixture::find(t, "管理员").rows;
    // The names differ only in case and follow the shop's two administrators, so they are reported
    // as rows 3 and 4.
    admins.push_back({std::string("Boss"), std::string("b1"), std::string("高级管理员"), null});
    admins.push_back({std::string("boss"), std::string("b2"), std::string("普通管理员"), null});
};

TEST(import_tool, each_case_of_a_real_shops_file_through_the_tool_as_the_shop_owner_runs_it) {
    const toolcase cases[] = {
        {"deleted rows in Jet 4 pages",
         deleted,
         nothing,
         "OLD",
         0,
         {"客户日志：读出 1 行，写入 1 行\n"},
         [](place& p) { EXPECT_EQ(rowsof(p.s.db, "客户日志"), std::vector<std::string>{"路人|f003|1998-07-04"}); }},
        {"deleted rows in Jet 3 pages",
         [](auto& t, auto& o) { deleted(t, o), jet3(t, o); },
         nothing,
         "OLD",
         0,
         {"客户日志：读出 1 行，写入 1 行\n"},
         [](place& p) { EXPECT_EQ(rowsof(p.s.db, "客户日志"), std::vector<std::string>{"路人|f003|1998-07-04"}); }},
        {"in place with --force",
         keep,
         [](place& p) { std::filesystem::copy_file(p.s.old, p.s.db.folder() / "cd.mdb"); },
         "cd.mdb --force",
         0,
         {"原来的 cd.mdb 已保留为 ", "rentora-db: 已导入到 "},
         [](place& p) {
             imported(p);
             for (const auto& e : entries(p.s.db.folder())) {
                 // The backup's full name is not known beforehand, so it is found by its ending.
                 // The size test keeps size() - 4 from wrapping round on a shorter name.
                 if (e.size() > 4 && e.substr(e.size() - 4) == ".bak") {
                     // The folder's cd.mdb was a copy of the old Access file, so the backup must
                     // equal that file.
                     EXPECT_EQ(read_bytes(p.s.db.folder() / e), read_bytes(p.s.old));
                 }
             }
         },
         true},
        {"into a new folder", keep, nothing, "OLD", 0, {"rentora-db: 已导入到 "}, imported},
        {"cut at a page, with every flag",
         keep,
         cut(0),
         "OLD --skip-bad --renumber --force",
         1,
         {"不完整（文件被截断或已损坏）：第 13 页不在文件中，没有导入任何数据。"},
         untouched},
        {"cut mid-page",
         keep,
         cut(100),
         "OLD --skip-bad",
         1,
         {"不完整（文件被截断或已损坏）：第 13 页不在文件中"},
         untouched},
        {"a trailing byte",
         keep,
         [](place& p) { std::ofstream(p.s.old, std::ios::binary | std::ios::app) << '\0'; },
         "OLD",
         0,
         {"影片资料：读出 3 行，写入 3 行\n"},
         imported},
        {"no senior administrator",
         levels({"普通管理员"}),
         nothing,
         "OLD --skip-bad",
         1,
         {"旧文件中没有高级管理员", "请加 --admin 名字"},
         untouched},
        {"no senior administrator, one added",
         levels({"普通管理员"}),
         nothing,
         "OLD --admin 店长 --password-stdin",
         0,
         {"已加入高级管理员：店长"},
         [](place& p) {
             EXPECT_EQ(p.s.db.value("select 级别 from 管理员 where 名字 = '店长'"), "高级管理员");
             // The one line of standard input becomes both the login and the unlock password, each
             // stored as a hash.
             EXPECT_TRUE(rentora::verifyhash(p.s.db.value("select 密码 from 管理员 where 名字 = '店长'"), "秘密 1"));
             EXPECT_TRUE(
                 rentora::verifyhash(p.s.db.value("select 解屏密码 from 管理员 where 名字 = '店长'"), "秘密 1"));
             // Two administrators from the old file and the one added.
             EXPECT_EQ(p.s.db.count("管理员"), 3);
         },
         false,
         "秘密 1"},
        {"--admin naming an account the file has",
         keep,
         nothing,
         "OLD --admin 老板 --password-stdin",
         1,
         {"旧文件中已有名为“老板”的管理员"},
         untouched,
         false,
         "x"},
        {"levels with blanks",
         levels({" 高级管理员\xe3\x80\x80", "普通管理员 "}),
         nothing,
         "OLD",
         0,
         {"已去掉级别前后的空白：2 个管理员（老板、小李）"},
         [](place& p) {
             // The bytes e3 80 80 are the full-width space U+3000, which must be removed like an
             // ordinary one.
             EXPECT_EQ(p.s.db.rows("select 级别 from 管理员"), (std::vector<std::string>{"高级管理员", "普通管理员"}));
         }},
        {"administrators differing in case",
         bosses,
         nothing,
         "OLD",
         1,
         {"重复的编号或管理员名字", "\n  管理员 名字 Boss：第 3 行，第 4 行（名字 boss）\n"},
         untouched},
        {"administrators differing in case, renamed",
         bosses,
         nothing,
         "OLD --renumber",
         0,
         {"重新命名：管理员 第 4 行 boss → boss-2\n"},
         [](place& p) {
             // LIKE ignores the case of Latin letters in SQLite, so the one pattern finds both
             // accounts. Boss came first and keeps its name.
             EXPECT_EQ(p.s.db.rows("select 名字, 级别 from 管理员 where 名字 like 'boss%'"),
                       (std::vector<std::string>{"Boss|高级管理员", "boss-2|普通管理员"}));
         }},
        {"dates before 1899-12-30 and in 9999",
         [](std::vector<jetfixture::table>& t, jetfixture::options&) {
             // Jet counts days from 1899-12-30, so the first date is stored as a negative number.
             // The third rental keeps its missing date.
             auto& rentals = jetfixture::find(t, "客户日志").rows;
             rentals[0][2] = std::string("1850-06-01");
             rentals[1][2] = std::string("9999-12-31");
         },
         nothing,
         "OLD",
         0,
         {"客户日志：读出 3 行，写入 3 行\n"},
         [](place& p) {
             EXPECT_EQ(p.s.db.rows("select 借盘时期 from 客户日志 order by rowid"),
                       (std::vector<std::string>{"1850-06-01", "9999-12-31", "<null>"}));
         }},
        {"an impossible text date",
         [](std::vector<jetfixture::table>& t, jetfixture::options&) {
             auto& rentals = jetfixture::find(t, "客户日志");
             // A date column could not hold 30 February, so the column is made a text column, as
             // the case needs the value to reach the import.
             rentals.columns[2].type = jetfixture::t_text;
             rentals.rows[0][2] = std::string("2026-02-30");
         },
         nothing,
         "OLD",
         1,
         {"\n  客户日志 第 1 行：列“借盘时期”不是日期：2026-02-30\n"},
         untouched},
        {"a running program",
         keep,
         [](place& p) {
             rentora::testing::testdb working;
             // There is a cd.mdb to replace and --force is given, so only the lock can be the
             // reason for the refusal.
             std::filesystem::copy_file(working.db().file(), p.s.db.folder() / "cd.mdb");
             p.running = std::make_unique<rentora::instancelock>(p.s.db.folder());
             // The test's own process holds the lock while the tool runs as another one, until the
             // place is destroyed.
             ASSERT_EQ(p.running->acquire(), rentora::instancelock::state::mine);
         },
         "OLD --force",
         1,
         {"程序 rentora 正在这个文件夹中运行（rentora.lock 被占用），请先退出程序再导入。"},
         [](place& p) {
             // No .bak and no new file: the refusal came before the old cd.mdb was touched.
             EXPECT_EQ(entries(p.s.db.folder()), (std::set<std::string>{"cd.mdb", "rentora.lock"}));
         }},
        {"a foreign file",
         keep,
         [](place& p) {
             // The shop has already written its old.mdb, so the copy must be allowed to overwrite
             // it; OLD then names the foreign file.
             std::filesystem::copy_file(std::filesystem::path(IMPORT_DATA) / "node-adodb.mdb", p.s.old,
                                        std::filesystem::copy_options::overwrite_existing);
         },
         "OLD",
         1,
         {"不是本店的 Access 文件：其中没有本店九个表", "\n  文件中的表：", "Users"},
         untouched},
        {"a foreign Jet 3 file",
         [](std::vector<jetfixture::table>& t, jetfixture::options& o) {
             // Jet 3 keeps text in a code page, so unlike the Jet 4 case this one must also print
             // the code page used and the flag to change it.
             t = {{"Users", {{"Name", jetfixture::t_text}}, {{std::string("a")}}}};
             o.version = 3;
         },
         nothing,
         "OLD",
         1,
         {"不是本店的 Access 文件", "\n  文件中的表：Users\n", "按代码页 CP936 读出的（文件头所记）", "--codepage"},
         untouched},
        {"a device in place of the file",
         keep,
         nothing,
         "/dev/null",
         1,
         {"/dev/null 不是 Access（Jet）数据库文件。"},
         untouched},
        {"a missing file", keep, nothing, "OLD.none", 1, {"找不到 Access 数据库文件："}, untouched},
        {"an empty Jet 3 memo",
         [](std::vector<jetfixture::table>& t, jetfixture::options& o) {
             // Cell 5 is the memo column 影片介绍, given an empty text here and not a missing value.
             jetfixture::find(t, "影片资料").rows[0][5] = std::string("");
             o.version = 3;
         },
         nothing,
         "OLD",
         0,
         {"影片资料：读出 3 行，写入 3 行\n"},
         [](place& p) { EXPECT_EQ(p.s.db.value("select 影片介绍 from 影片资料 where 影片编号 = 'F001'"), ""); }},
    };
    for (const auto& c : cases) {
        auto tables = smallshop();
        jetfixture::options o;
        c.tables(tables, o);
        // The old file is written here, so c.tables must come before this line and c.arrange,
        // which may damage or replace the file, after it.
        place p(tables, o);
        c.arrange(p);
        std::string args = c.args;
        // Only the three letters are replaced, so OLD.none becomes the quoted path followed by
        // .none, which the shell joins into the name of a file that does not exist. Arguments
        // without OLD stay as they are.
        if (const auto at = args.find("OLD"); at != std::string::npos)
            args.replace(at, 3, "'" + p.s.old.string() + "'");
        // Running in place makes the shop's folder the current one, so that the bare name cd.mdb
        // leads to the file there.
        const auto r =
            tool(p.s.db.folder(), "import " + args, c.inplace ? p.s.db.folder() : std::filesystem::path{}, c.input);
        EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.out;
        for (const auto& part : c.said)
            EXPECT_NE(r.out.find(part), std::string::npos) << c.name << ": " << part << "\n" << r.out;
        // libmdb's own English lines never reach the shop owner.
        for (const char* english : {"EOF", "error", "rror:", "arning", "Unable", "Unhandled"}) {
            // Words without their first letter, such as arning, match with a capital or a small
            // one.
            EXPECT_EQ(r.out.find(english), std::string::npos) << c.name << ": " << english << "\n" << r.out;
        }
        // Runs while p still exists, since the folder and any lock go with it.
        c.check(p);
    }
}

}  // namespace
