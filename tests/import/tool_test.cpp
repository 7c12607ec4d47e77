// The import command as a shop owner runs it: what it prints and its exit codes.
#include <sys/wait.h>

#include <cstdio>

#include "fixture.h"

using namespace importtest;

namespace {

struct result {
    int code;
    std::string out;  // standard output and standard error together
};

result tool(const std::filesystem::path& folder, const std::string& args) {
    const std::string command = "RENTORA_DB_PASSWORD=jq '" RENTORA_DB "' --dir '" + folder.string() + "' " + args + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(import_tool, the_command_imports_refuses_to_replace_without_force_and_lists_duplicates) {
    auto tables = smallshop();
    jetfixture::find(tables, "客户").rows.push_back({t("2"), t("钱八"), null, null, null});
    shop s(tables);
    const std::string old = "'" + s.old.string() + "'";

    auto r = tool(s.db.folder(), "import " + old);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("rentora-db: 旧文件中有重复的编号"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n  客户 客户号 2：第 2 行 “赵六”，第 3 行 “钱八”\n"), std::string::npos) << r.out;
    EXPECT_EQ(entries(s.db.folder()), std::set<std::string>{});

    r = tool(s.db.folder(), "import " + old + " --renumber");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("客户：读出 3 行，写入 3 行\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("重新编号：客户 第 3 行 “钱八” 2 → 3\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("仍是明文密码的管理员：2 个"), std::string::npos) << r.out;
    EXPECT_EQ(s.db.value("select 客户号 from 客户 where 客户姓名 = '钱八'"), "3");

    r = tool(s.db.folder(), "import " + old + " --renumber");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("已经存在；要替换它（原文件会保留为 .bak），请加 --force。"), std::string::npos) << r.out;

    r = tool(s.db.folder(), "import " + old + " --renumber --force");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("原来的 cd.mdb 已保留为 "), std::string::npos) << r.out;
    EXPECT_EQ(entries(s.db.folder()).size(), 2u);

    EXPECT_EQ(tool(s.db.folder(), "import").code, 2);
    EXPECT_EQ(tool(s.db.folder(), "import " + old + " --sideways").code, 2);
}

}  // namespace
