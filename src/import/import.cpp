#include "import/import.h"

#include <algorithm>
#include <map>
#include <set>

#include "import/convert.h"
#include "import/keys.h"
#include "store/passwords.h"
#include "store/schema.h"
#include "store/store.h"

namespace rentora {

namespace {

// Used for both the refusal's list and the summary's skipped rows, so the two read alike.
// Positions count from 1.
std::string rowline(const badrow& b) { return b.table + " 第 " + std::to_string(b.position) + " 行：" + b.what; }

// An Access file that holds none of the shop's tables is another program's
// file, or one whose Jet 3 names were read in the wrong code page.
void shoptables(const jetfile& old, const importoptions& o) {
    // One table of the shop is enough to pass; a missing one is refused later by jetfile::read.
    // `wanted` is complete only when the loop finds none, which is the only case that uses it.
    std::string wanted;
    for (const auto& t : schema_tables()) {
        if (t.added) continue;
        if (old.hastable(t.name)) return;
        wanted += (wanted.empty() ? "" : "、") + t.name;
    }
    std::string held;
    for (const auto& name : old.tables()) held += (held.empty() ? "" : "、") + name;
    std::vector<std::string> lines{held.empty() ? "文件中没有任何表。" : "文件中的表：" + held};
    // Only Jet 3 texts depend on a code page, so the hint about --codepage is left out for later
    // formats.
    if (old.version() == 3) {
        lines.push_back("这是 Jet 3 文件，表名是按代码页 " + old.codepage() + " 读出的" +
                        (o.codepage.empty() ? "（文件头所记）" : "") +
                        "；如果表名看起来是乱码，请用 --codepage 指定旧文件的代码页（如 CP936、BIG5、GB18030）。");
    }
    throw importerror(o.source.string() + " 不是本店的 Access 文件：其中没有本店九个表（" + wanted +
                          "）中的任何一个，没有写入任何数据。",
                      lines);
}

// The names of the rows in the groups, by row as written, read again from
// the old file; nothing is read for no groups.
std::map<std::size_t, std::string> namesof(jetfile& old, const table& t,
                                           const std::vector<std::vector<std::size_t>>& groups) {
    std::map<std::size_t, std::string> out;
    std::set<std::size_t> wanted;
    for (const auto& g : groups) wanted.insert(g.begin(), g.end());
    if (wanted.empty()) return out;
    std::size_t i = 0, rounded = 0;
    dbparams values;
    old.read(t.name, columnsof(t), {}, [&](const oldtable& meta, oldrow& row) {
        if (!convertrow(t, meta.types, row, values, rounded).empty()) return;
        if (wanted.count(i)) out[i] = nameof(values);
        ++i;
    });
    return out;
}

// Whether a member's number is of digits alone, and the highest of them.
void highest(const dbvalue& key, long long& top) {
    const std::string* n = std::get_if<std::string>(&key);
    if (n && !n->empty() && n->size() < 18 && n->find_first_not_of("0123456789") == std::string::npos) {
        top = std::max(top, std::stoll(*n));
    }
}

// A file that holds some of the shop's tables but not all is named with every one it lacks.
void alltables(const jetfile& old) {
    std::string missing;
    for (const auto& t : schema_tables()) {
        if (!t.added && !old.hastable(t.name)) missing += (missing.empty() ? "“" : "、“") + t.name + "”";
    }
    if (!missing.empty()) throw importerror("旧文件中没有表" + missing + "，没有写入任何数据。");
}

// Access keeps a lock file of the same name beside a file it has open; what
// it has not written yet is not in the file.
std::filesystem::path accesslock(const std::filesystem::path& source) {
    for (const char* ext : {".ldb", ".LDB"}) {
        std::filesystem::path lock = source;
        lock.replace_extension(ext);
        std::error_code ec;
        if (lock != source && std::filesystem::exists(lock, ec)) return lock;
    }
    return {};
}

// The new file must have an account that can manage the others: without one,
// neither the program nor `passwd` and `level` could make one senior again.
void senior(std::vector<newtable>& tables, store& target, const importoptions& o, importreport& report) {
    // Blanks go first, or a level such as "高级管理员 " would fail the exact comparison in hassenior.
    report.trimmedlevels = trimlevels(tables);
    // Without --admin the old file has to supply a senior account. With it, the new account meets
    // the need, and the old ones are not checked for one.
    if (o.admin.empty()) {
        if (hassenior(tables)) return;
        throw importerror(
            "旧文件中没有高级管理员（级别为“高级管理员”的账号），导入后将无人能管理账号，"
            "没有写入任何数据。要同时加入一个高级管理员，请加 --admin 名字（会询问其密码）。");
    }
    if (hasadmin(tables, o.admin)) {
        throw importerror("旧文件中已有名为“" + o.admin +
                          "”的管理员（字母不分大小写），没有写入任何数据。"
                          "请用 --admin 给要加入的高级管理员另起一个名字。");
    }
    for (auto& t : tables) {
        if (t.name != "管理员") continue;
        const std::string hash = hashpw(o.adminpassword, target.cost());
        const std::string unlock = hashpw(o.adminpassword, target.cost());
        // The values follow the table's column order: name, login password, level, unlock
        // password. Both passwords come from the same typed text but are hashed separately.
        t.rows.push_back({dbvalue(o.admin), dbvalue(hash), dbvalue(std::string(senior_level)), dbvalue(unlock)});
        // Positions of old rows start at 1, so 0 marks a row that was not in the old file. It must
        // be added to keep positions in step with rows.
        t.positions.push_back(0);
    }
    report.addedadmin = o.admin;
}

}  // namespace

importreport import_jet(store& target, const importoptions& o) {
    // Refused before anything is read, so that a long read is not wasted.
    if (std::filesystem::exists(target.file()) && !o.force) {
        throw importerror(target.file().string() + " 已经存在；要替换它（原文件会保留为 .bak），请加 --force。");
    }
    if (std::filesystem::exists(target.folder() / "cd.mdb-journal") && !o.force) {
        throw importerror(
            "文件夹中有未完成的操作留下的 cd.mdb-journal；要导入，请加 --force（它会被保留为 .bak-journal）。");
    }
    importreport report;
    std::vector<newtable> tables;  // the accounts, which the checks below change; every other table is read again
    importplan plan;
    std::vector<badrow> bad;
    std::vector<std::string> dups;
    std::vector<std::vector<std::size_t>> filmgroups, membergroups;
    std::map<std::size_t, std::string> filmnames, membernames;
    long long top = 0;  // the highest member number of digits alone
    {
        // Closed again before the new file is built: the old file may be the
        // very cd.mdb that is then kept as the .bak.
        jetfile old(o.source, o.codepage);
        report.version = old.version();
        shoptables(old, o);
        alltables(old);
        report.lockfile = accesslock(o.source);
        for (const auto& name : old.tables()) {
            const table* known = find_table(name);
            if (known == nullptr || known->added) report.left.push_back("表“" + name + "”");
        }
        for (const auto& t : schema_tables()) {
            if (t.added) continue;  // newer than the shop's Access file: the new file starts it empty
            const auto progress = [&](std::size_t n) {
                if (o.progress) o.progress("读取 " + t.name + "：" + std::to_string(n) + " 行");
            };
            // Only what the checks need is kept of a row: a large table's
            // number, the accounts whole.
            newtable held{t.name, {}, {}};
            const bool whole = t.name == "管理员", members = t.name == "客户";
            keylist* keys = t.name == "影片资料" ? &plan.films : members ? &plan.members : nullptr;
            std::vector<badrow> unconverted;
            std::size_t readable = 0, kept = 0;
            dbparams values;
            oldtable rows = old.read(t.name, columnsof(t), progress, [&](const oldtable& meta, oldrow& row) {
                ++readable;
                std::string trouble = convertrow(t, meta.types, row, values, report.rounded);
                if (!trouble.empty()) {
                    unconverted.push_back({t.name, row.position, std::move(trouble)});
                    return;
                }
                ++kept;
                if (keys) keys->add(values[0], row.position);
                if (members) highest(values[0], top);
                if (whole) {
                    held.positions.push_back(row.position);
                    held.rows.push_back(std::move(values));
                }
            });
            for (const auto& c : rows.others) report.left.push_back("表“" + t.name + "”的列“" + c + "”");
            bad.insert(bad.end(), rows.bad.begin(), rows.bad.end());
            bad.insert(bad.end(), unconverted.begin(), unconverted.end());
            report.counts.push_back({t.name, rows.seen, 0, rows.stated});
            plan.written.push_back(kept);
            if (whole) tables.push_back(std::move(held));
            if (o.progress && readable >= 10000) {
                o.progress("读取 " + t.name + " 完成：" + std::to_string(readable) + " 行");
            }
        }
        if (bad.empty() || o.skipbad) {
            // The names of duplicates are read again, only where there are any.
            filmgroups = plan.films.groups();
            membergroups = plan.members.groups();
            filmnames = namesof(old, *find_table("影片资料"), filmgroups);
            membernames = namesof(old, *find_table("客户"), membergroups);
            duplicatelines(plan.films, filmgroups, filmnames, "影片资料", "影片编号", dups);
            duplicatelines(plan.members, membergroups, membernames, "客户", "客户号", dups);
            for (auto& line : duplicates(tables)) dups.push_back(std::move(line));
        }
    }
    if (!bad.empty() && !o.skipbad) {
        std::vector<std::string> lines;
        for (const auto& b : bad) lines.push_back(rowline(b));
        throw importerror("旧文件中有 " + std::to_string(bad.size()) +
                              " 行无法读取，没有写入任何数据。要跳过这些行继续导入，请加 --skip-bad。",
                          lines);
    }
    report.skipped = bad;

    if (!dups.empty() && !o.renumber) {
        const bool names =
            std::any_of(dups.begin(), dups.end(), [](const std::string& d) { return d.rfind("管理员 ", 0) == 0; });
        throw importerror(
            names ? "旧文件中有重复的编号或管理员名字（字母不分大小写），新数据库不允许重复，没有写入任何数据。"
                    "要给后出现的重复者新编号或新名字，请加 --renumber。"
                  : "旧文件中有重复的编号，新数据库不允许重复，没有写入任何数据。"
                    "要给后出现的重复者新编号，请加 --renumber。",
            dups);
    }
    if (!dups.empty()) {
        renumberfilms(plan.films, filmgroups, filmnames, report.renumbering, plan.changes);
        for (auto& r : renumber(tables)) report.renumbering.push_back(std::move(r));
        renumbermembers(plan.members, membergroups, membernames, top, report.renumbering, plan.changes);
    }
    plan.films = keylist{};
    plan.members = keylist{};
    senior(tables, target, o, report);

    for (const auto& r :
         std::find_if(tables.begin(), tables.end(), [](const newtable& t) { return t.name == "管理员"; })->rows) {
        const std::string* pw = std::get_if<std::string>(&r[1]);
        const std::string* unlock = std::get_if<std::string>(&r[3]);
        if ((pw && !ishash(*pw)) || (unlock && !ishash(*unlock))) ++report.plainpasswords;
    }
    build(target, tables, plan, o, report);
    return report;
}

std::vector<std::string> importreport::lines() const {
    std::vector<std::string> out;
    out.push_back(version == 3   ? "旧文件：Jet 3（Access 97）"
                  : version == 4 ? "旧文件：Jet 4（Access 2000–2003）"
                                 : "旧文件：Access 2007 以后的格式");
    if (!lockfile.empty()) {
        out.push_back("注意：旧文件旁有 " + lockfile.filename().string() +
                      "，Access 可能仍开着旧文件，尚未写入的修改不在导入的数据中；请关闭 Access 后再导入一次");
    }
    for (const auto& c : counts) {
        out.push_back(c.table + "：读出 " + std::to_string(c.read) + " 行，写入 " + std::to_string(c.written) + " 行");
        // Fewer rows than stated are a skipped row of their own (see jetfile::read).
        if (c.read > c.stated) {
            out.push_back(c.table + "：表的定义记有 " + std::to_string(c.stated) + " 行，数据页中有 " +
                          std::to_string(c.read) + " 行（旧文件可能没有正常关闭），已全部读出");
        }
    }
    for (const auto& r : renumbering) {
        if (r.table == "管理员") {
            out.push_back("重新命名：管理员 第 " + std::to_string(r.position) + " 行 " + r.from + " → " + r.to);
            continue;
        }
        std::string line = "重新编号：" + r.table + " 第 " + std::to_string(r.position) + " 行 " + r.name + " " +
                           r.from + " → " + r.to;
        if (r.followed) line += "（演员和租借记录随之改号 " + std::to_string(r.followed) + " 行）";
        if (r.ambiguous) {
            line += "（编号 " + r.from + " 的演员和租借记录 " + std::to_string(r.ambiguous) +
                    " 行无法区分属于哪部影片，仍归第一部）";
        }
        out.push_back(line);
    }
    if (!renumbering.empty()) out.push_back("重新编号的记录：" + std::to_string(renumbering.size()) + " 个");
    for (const auto& b : skipped) out.push_back("跳过：" + rowline(b));
    for (const auto& l : left) out.push_back("新数据库中没有位置、未导入：旧文件的" + l);
    if (rounded) out.push_back("带小数的数字已取整：" + std::to_string(rounded) + " 个");
    if (!trimmedlevels.empty()) {
        std::string names;
        for (const auto& n : trimmedlevels) names += (names.empty() ? "" : "、") + n;
        out.push_back("已去掉级别前后的空白：" + std::to_string(trimmedlevels.size()) + " 个管理员（" + names + "）");
    }
    if (!addedadmin.empty()) out.push_back("已加入高级管理员：" + addedadmin + "（解屏密码与登录密码相同）");
    if (addedprices) out.push_back("旧文件的“自定义”表没有行，已加入一行（购买价格 0，出租价格 0）");
    out.push_back("仍是明文密码的管理员：" + std::to_string(plainpasswords) +
                  " 个（各自第一次登录时自动改为加密保存）");
    if (!backup.empty()) out.push_back("原来的 cd.mdb 已保留为 " + backup.string());
    return out;
}

}  // namespace rentora
