#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "import/import.h"
#include "jetwriter.h"
#include "testdb.h"

namespace importtest {

using jetfixture::value;
inline value t(const char* s) { return std::string(s); }
inline value n(long long v) { return v; }
inline const value null{};

inline std::string repeat(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += s;
    return out;
}

// A long description: 6,000 Chinese characters are 18,000 bytes of UTF-8,
// more than libmdb's default room for one value.
inline const std::string longtext = repeat("长", 5999) + "完";
// One that needs a long-value page of its own but not a chain of them.
inline const std::string pagetext = repeat("中", 599) + "止";

// The old file of a small shop: every table filled, with Chinese and Latin
// text, no-values and empty texts, three kinds of long description and dates
// on both sides of 2000.
inline std::vector<jetfixture::table> smallshop() {
    auto tables = jetfixture::shoptables();
    auto& films = jetfixture::find(tables, "影片资料").rows;
    films.push_back({t("F001"), t("英雄"), n(99), t("张艺谋"), n(2002), t("一部武侠片。\r\n第二行"), n(30), t("动作"),
                     t("国语"), t("DVD"), n(5), n(5)});
    films.push_back({t("F002"), t("长片"), null, null, null, t(longtext.c_str()), null, null, null, null, n(-1), null});
    films.push_back({t("f003"), t("Mid 中"), n(0), t(""), n(1999), t(pagetext.c_str()), n(20), t(""), t("粤语"),
                     t("Blu-ray 蓝光"), n(0), n(3)});
    auto& actors = jetfixture::find(tables, "演员").rows;
    actors.push_back({t("梁朝伟"), t("F001")});
    actors.push_back({t("张曼玉"), t("F001")});
    actors.push_back({t("Tony"), t("f003")});
    actors.push_back({null, t("F002")});
    auto& members = jetfixture::find(tables, "客户").rows;
    members.push_back({t("1"), t("王五"), t("13800001111"), t("123456"), t("wang@example.com")});
    members.push_back({t("2"), t("赵六"), null, t(""), null});
    auto& rentals = jetfixture::find(tables, "客户日志").rows;
    rentals.push_back({t("王五"), t("F001"), t("2026-12-01")});
    rentals.push_back({t("路人"), t("f003"), t("1998-07-04")});
    rentals.push_back({t("赵六"), t("F002"), null});
    auto& admins = jetfixture::find(tables, "管理员").rows;
    admins.push_back({t("老板"), t("abc123"), t("高级管理员"), t("unlock9")});
    admins.push_back({t("小李"), t(""), t("普通管理员"), null});
    for (const char* g : {"动作", "喜剧"}) jetfixture::find(tables, "影片类型").rows.push_back({t(g)});
    for (const char* f : {"DVD", "VCD"}) jetfixture::find(tables, "影片格式").rows.push_back({t(f)});
    for (const char* l : {"国语", "粤语"}) jetfixture::find(tables, "影片语言").rows.push_back({t(l)});
    jetfixture::find(tables, "自定义").rows.push_back({n(30), n(5)});
    return tables;
}

// The new file's rows as "a|b|c", "<null>" for no value.
inline std::vector<std::string> rowsof(rentora::testing::testdb& db, const std::string& table) {
    return db.rows("select " + rentora::testing::cols(table) + " from " + rentora::quoteid(table));
}

// The names in a folder, to see that nothing was left behind.
inline std::set<std::string> entries(const std::filesystem::path& folder) {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
}

// An old file in a folder of its own and an empty program folder to import into.
struct shop {
    rentora::testing::tempfolder oldfolder;
    rentora::testing::testdb db{rentora::testing::testdb::contents::nothing};
    std::filesystem::path old = oldfolder.path() / "old.mdb";

    explicit shop(const std::vector<jetfixture::table>& tables = smallshop(), jetfixture::options o = {}) {
        jetfixture::write(old, tables, o);
    }
    rentora::importreport run(rentora::importoptions o = {}) {
        o.source = old;
        return rentora::import_jet(db.db(), o);
    }
    // Runs an import that must fail; gives its message and detail lines.
    std::vector<std::string> refused(rentora::importoptions o = {}) {
        try {
            run(o);
        } catch (const rentora::importerror& e) {
            std::vector<std::string> out{e.what()};
            out.insert(out.end(), e.details().begin(), e.details().end());
            return out;
        }
        ADD_FAILURE() << "the import went through";
        return {};
    }
};

}  // namespace importtest
