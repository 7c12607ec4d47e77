// The index's runs from the outside: a part of one or two characters is the
// start of some run of the name or of its initials wherever it stands, found
// far past the rows read before the index.
#include <gtest/gtest.h>

#include "engine/file/complete.h"
#include "engine/file/fileengine.h"
#include "find/complete.h"
#include "picks.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::names;
using rentora::testing::testdb;

namespace {

std::vector<std::string> films(testdb& t, const std::string& text) {
    auto conn = t.db().connect();
    return names(find::complete_films(fileengine::of(*conn)->handle(), text));
}

TEST(runs, short_parts_past_the_first_rows_wherever_they_stand) {
    testdb t;
    // More names than the rows read before the index, holding no digit and none of the parts asked for.
    t.exec(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2100) "
        "insert into 影片资料 (影片编号, 影片名称) select 'N' || i, '片' || char(19968 + i) from n");
    t.addfilm("L1", "我们的");    // the part last
    t.addfilm("L2", "们的歌");    // starting the name
    t.addfilm("L3", "他们的船");  // inside
    t.addfilm("L4", "第1-2号");   // initials d12h: digits that go on to a letter
    t.addfilm("L5", "天明");      // initials tm
    struct row {
        const char* text;
        std::vector<std::string> want;
    };
    const std::vector<row> cases = {
        {"们的", {"们的歌", "我们的", "他们的船"}},
        {"的船", {"他们的船"}},
        {"的", {"我们的", "们的歌", "他们的船"}},  // all inside: in the table's order
        {"12", {"第1-2号"}},                       // only in the initials, and neither at their start nor their end
        {"2h", {"第1-2号"}},
        {"tm", {"天明", "他们的船"}},  // the initials tm and tmdc start with it, the shorter first
    };
    for (const auto& c : cases) EXPECT_EQ(films(t, c.text), c.want) << c.text;
}

}  // namespace
