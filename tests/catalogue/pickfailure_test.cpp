// A pick list that cannot read its names, on either engine.
#include <gtest/gtest.h>

#include "data/nameindex.h"
#include "store/searchindex.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::testdb;

namespace {

// What a pick list that cannot read its names says depends on what the data
// can do: a file's index is marked and built anew at the next start, a
// server's indexes are its own, so the failure is the connection's. Once only.
TEST(store, a_pick_list_that_cannot_read_says_so_once_by_what_the_data_can_do) {
    testdb t;
    const std::string said = pick_failed(t.db());
    if (t.onserver()) {
        EXPECT_EQ(said, "候选名称暂时无法读取，请检查与服务器的连接");
    } else {
        EXPECT_EQ(said, "候选名称无法读取：名称索引有误，下次启动程序时会重建");
        EXPECT_EQ(t.db().connect()->names().need(), find::indexneed::rebuild);
    }
    EXPECT_EQ(pick_failed(t.db()), "");
}

}  // namespace
