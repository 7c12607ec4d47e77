/*
 * Sends single key presses to a userdesk in add mode and checks the returned verdict together with
 * the message box, clearing the recorded messages before each key because one desk serves the
 * whole table.
 */
#include <gtest/gtest.h>

#include "members/userdesk.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::testdb;

namespace {

struct keycase {
    int field;
    char32_t key;
    bool accepted;
};

// Fields 0, 2 and 3 take the digits 0 to 9: the neighbours / and : are refused, as are a
// full-width ３ and backspace (8). Fields 1 and 4 accept the keys tried on them, backspace
// included.
const keycase keys[] = {
    {0, U'0', true},  {0, U'9', true},  {0, U'a', false},  {0, 8, false},   {0, 13, false},
    {0, U'/', false}, {0, U':', false}, {0, U'３', false}, {2, U'5', true}, {2, U'-', false},
    {2, 8, false},    {3, U'1', true},  {3, U' ', false},  {3, 8, false},   {1, U'a', true},
    {1, 8, true},     {1, U'张', true}, {4, U'@', true},   {4, 8, true},
};

TEST(userfilter, digits_only_fields_refuse_every_other_character) {
    testdb t;
    t.shared.curop = "添加新会员";
    userdesk s(t.ctx());
    for (const auto& k : keys) {
        SCOPED_TRACE(::testing::Message() << "Text1(" << k.field << ") key " << static_cast<unsigned>(k.key));
        t.msg.clear();
        EXPECT_EQ(s.text1_keypress(k.field, k.key), k.accepted);
        if (k.accepted) {
            EXPECT_TRUE(t.msg.shown.empty());
        } else {
            ASSERT_EQ(t.msg.shown.size(), 1u);
            EXPECT_EQ(t.msg.shown[0], std::make_pair(std::string("请输入数字！！！"), icon::information));
        }
    }
}

}  // namespace
