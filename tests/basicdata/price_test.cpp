/*
 * Runs toprice over a table of typed texts, each paired with the 32-bit whole number it must give
 * or with no value when the text is refused.
 */
#include <gtest/gtest.h>

#include "basicdata/price.h"

using rentora::toprice;

namespace {

struct pricecase {
    const char* text;
    std::optional<std::int32_t> price;
};

// Halves go to the even neighbour: 12.5 gives 12 and 13.5 gives 14. The range is judged after
// rounding, so 2147483647.4 still fits while 2147483647.5 becomes 2147483648 and is refused;
// -2147483648.5 rounds to the even -2147483648 and fits.
const pricecase cases[] = {
    {"12", 12},
    {"12.5", 12},
    {"13.5", 14},
    {"2.5", 2},
    {"3.5", 4},
    {"2.51", 3},
    {"2.49", 2},
    {"0.5", 0},
    {"-3", -3},
    {"-2.5", -2},
    {"-3.5", -4},
    {"  42  ", 42},
    {"\t7", 7},
    {"+8", 8},
    {"12.", 12},
    {".6", 1},
    {"007", 7},
    {"-0", 0},
    {"2147483647", 2147483647},
    {"-2147483648", -2147483648},
    {"2147483647.4", 2147483647},
    {"2147483647.5", std::nullopt},
    {"-2147483648.5", -2147483648},
    {"2147483648", std::nullopt},
    {"-2147483649", std::nullopt},
    {"99999999999999999999", std::nullopt},
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"abc", std::nullopt},
    {"12abc", std::nullopt},
    {"1 2", std::nullopt},
    {"1.2.3", std::nullopt},
    {"-", std::nullopt},
    {".", std::nullopt},
    {"--3", std::nullopt},
    {"１２", std::nullopt},
};

TEST(price, conversion_to_a_32_bit_whole_number) {
    for (const auto& c : cases) {
        EXPECT_EQ(toprice(c.text), c.price) << '"' << c.text << '"';
    }
}

}  // namespace
