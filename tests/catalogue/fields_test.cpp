/*
 * Checks the rules that turn typed field text into numbers and sort the search fields into
 * classes. Searches and film fields follow different rules: asnumber takes blanks, a plus sign and
 * fractions, whereas checkwhole takes digits with at most a leading minus.
 */
#include <gtest/gtest.h>

#include "catalogue/filmfields.h"

using namespace rentora;

namespace {

TEST(filmfields, numbers_of_the_numeric_search_class) {
    struct c {
        const char* text;
        std::optional<dbvalue> value;
    };
    // A point decides the type: 25 is an integer and 25.0 a floating-point value. Twenty nines do
    // not fit 64 bits, so they become a floating-point value and are not refused.
    const c cases[] = {
        {"25", dbvalue(25LL)},
        {"-3", dbvalue(-3LL)},
        {"+7", dbvalue(7LL)},
        {" 8 ", dbvalue(8LL)},
        {"25.0", dbvalue(25.0)},
        {".5", dbvalue(0.5)},
        {"5.", dbvalue(5.0)},
        {"-0.25", dbvalue(-0.25)},
        {"", std::nullopt},
        {" ", std::nullopt},
        {".", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1e3", std::nullopt},
        {"12a", std::nullopt},
        {"--1", std::nullopt},
        {"１２", std::nullopt},
        {"99999999999999999999", dbvalue(1e20)},
    };
    for (const auto& k : cases) EXPECT_EQ(asnumber(k.text), k.value) << k.text;
}

TEST(filmfields, whole_number_fields_hold_signed_digits_within_32_bits) {
    struct c {
        const char* text;
        wholecheck check;
        long long value;
    };
    // The range is judged by value and not by length: leading zeros before 2147483647 do no harm,
    // while one more is too large.
    const c cases[] = {
        {"0", wholecheck::ok, 0},
        {"2026", wholecheck::ok, 2026},
        {"007", wholecheck::ok, 7},
        {"2147483647", wholecheck::ok, 2147483647},
        {"000000000002147483647", wholecheck::ok, 2147483647},
        {"2147483648", wholecheck::toolarge, -1},
        {"99999999999999999999", wholecheck::toolarge, -1},
        {"", wholecheck::empty, -1},
        {"12a", wholecheck::notdigits, -1},
        {"-1", wholecheck::ok, -1},
        {"-0", wholecheck::ok, 0},
        {"-007", wholecheck::ok, -7},
        {"-2147483648", wholecheck::ok, -2147483648LL},
        {"-2147483649", wholecheck::toosmall, -1},
        {"-99999999999999999999", wholecheck::toosmall, -1},
        {"-", wholecheck::notdigits, -1},
        {"--1", wholecheck::notdigits, -1},
        {"+1", wholecheck::notdigits, -1},
        {"1-", wholecheck::notdigits, -1},
        {" 1", wholecheck::notdigits, -1},
    };
    for (const auto& k : cases) {
        // A refused text must leave the number untouched, so those cases still show this -1; for
        // the text -1 it is the real result.
        long long n = -1;
        EXPECT_EQ(checkwhole(k.text, &n), k.check) << k.text;
        EXPECT_EQ(n, k.value) << k.text;
    }
}

TEST(filmfields, the_search_classes) {
    for (const char* f : {"影片编号", "影片名称"}) EXPECT_EQ(classify(f), searchclass::single);
    for (const char* f : {"导演", "影片类型", "影片格式", "影片语言"}) EXPECT_EQ(classify(f), searchclass::list);
    // The number class also takes whatever is not recognised, an unknown or empty name included.
    for (const char* f : {"时间长度", "发行年度", "影片介绍", "购买价格", "总数", "出租价格", "x", ""}) {
        EXPECT_EQ(classify(f), searchclass::number);
    }
}

}  // namespace
