/*
 * Checks kx::strToInt against a table in which each text is paired with the int32_t it must give,
 * or with nullopt where the whole text has to be refused.
 */
#include "StrToInt.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char *text;
    std::optional<int32_t> value;
};

class StrToIntTest : public ::testing::TestWithParam<Case> {};

TEST_P(StrToIntTest, ConvertsWholeTextOrNothing)
{
    const Case &c = GetParam();
    EXPECT_EQ(kx::strToInt(c.text), c.value) << c.text;
}

// Both 0x and $ mean hexadecimal: 0x310 is 3*256 + 1*16 = 784. A sign goes before the prefix, so
// -$10 is -16. 0x80000000 is one above INT32_MAX and is refused, not wrapped round to INT32_MIN.
INSTANTIATE_TEST_SUITE_P(Texts, StrToIntTest,
                         ::testing::Values(Case{"0", 0}, Case{"300", 300}, Case{"-1", -1}, Case{"+7", 7},
                                           Case{"0x310", 784}, Case{"0X310", 784}, Case{"$310", 784}, Case{"$ff", 255},
                                           Case{"-$10", -16}, Case{"2147483647", INT32_MAX},
                                           Case{"-2147483648", INT32_MIN}, Case{"2147483648", std::nullopt},
                                           Case{"-2147483649", std::nullopt}, Case{"0x80000000", std::nullopt},
                                           Case{"99999999999999999999", std::nullopt}, Case{"", std::nullopt},
                                           Case{"-", std::nullopt}, Case{"$", std::nullopt}, Case{"0x", std::nullopt},
                                           Case{"abc", std::nullopt}, Case{"12a", std::nullopt},
                                           Case{" 12", std::nullopt}, Case{"1.5", std::nullopt},
                                           Case{"0x1G", std::nullopt}, Case{"٣", std::nullopt}));

} // namespace
