/*
 * Exercises the two conversions between UTF-8 text and a fixed array of Windows-1250 codes.
 * TextToCodes leaves element 0 at zero and writes from element 1, while CodesToText takes a text
 * that begins at either. codesOf builds the arrays by hand and textOf reads an array back, so
 * several tests check both directions on the same codes.
 */
#include "Dekl.h"

#include <gtest/gtest.h>

namespace {

using kx::TextCodes;

// Elements not given stay zero and so end the text; codesOf({'x'}, 2) is 0, 0, 'x', 0 and so on.
TextCodes codesOf(std::initializer_list<int32_t> values, size_t from = 0)
{
    TextCodes codes{};
    size_t i = from;
    for (int32_t v : values)
        codes[i++] = v;
    return codes;
}

std::string textOf(const TextCodes &codes)
{
    // Not empty at first, so a conversion that appends, or leaves the string alone when the array
    // is empty, is caught.
    std::string text = "previous";
    kx::CodesToText(codes, text);
    return text;
}

TEST(TextToCodes, LeavesElementZeroAndWritesFromOne)
{
    TextCodes codes;
    codes.fill(-5);
    EXPECT_EQ(kx::TextToCodes("abc", codes), 0);
    EXPECT_EQ(codes, codesOf({0, 97, 98, 99}));
    EXPECT_EQ(textOf(codes), "abc");
}

TEST(TextToCodes, EmptyTextGivesAllZeros)
{
    TextCodes codes;
    codes.fill(7);
    kx::TextToCodes("", codes);
    EXPECT_EQ(codes, TextCodes{});
}

TEST(TextToCodes, CutsAtNinetyNineCharacters)
{
    std::string text;
    for (int i = 0; i < 150; ++i)
        text += char('A' + i % 26);
    TextCodes codes;
    kx::TextToCodes(text, codes);
    EXPECT_EQ(codes[0], 0);
    // The shift by one puts character 98 in element 99, the last. No ending zero fits after it, so
    // reading has to stop at the array's end.
    EXPECT_EQ(codes[99], text[98]);
    EXPECT_EQ(textOf(codes), text.substr(0, 99));
    // Characters, not bytes: 150 two-byte letters keep 99 of them.
    std::string czech;
    for (int i = 0; i < 150; ++i)
        czech += "ř";
    kx::TextToCodes(czech, codes);
    // In Windows-1250 ř is the one code 0xF8, in UTF-8 two bytes, hence the 198 bytes compared
    // below.
    EXPECT_EQ(codes[99], 0xF8);
    EXPECT_EQ(textOf(codes), czech.substr(0, 2 * 99));
}

TEST(TextToCodes, CzechTextRoundTripsThroughWindows1250)
{
    const std::string text = "V pořádku";
    TextCodes codes;
    kx::TextToCodes(text, codes);
    EXPECT_EQ(codes, codesOf({0, 'V', ' ', 'p', 'o', 248, 225, 'd', 'k', 'u'}));
    EXPECT_EQ(textOf(codes), text);
}

struct ReadCase {
    const char *name;
    TextCodes codes;
    std::string text;
};

class CodesToTextTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CodesToTextTest, ReadsBothForms)
{
    EXPECT_EQ(textOf(GetParam().codes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Arrays, CodesToTextTest,
    ::testing::Values(ReadCase{"fromZero", codesOf({97, 98, 99}), "abc"},
                      ReadCase{"fromOne", codesOf({0, 97, 98, 99}), "abc"}, ReadCase{"allZero", TextCodes{}, ""},
                      ReadCase{"zeroAtOne", codesOf({'x'}, 2), ""},
                      ReadCase{"lowBitsOnly", codesOf({0x141, 0x100 + 'b'}), "Ab"},
                      ReadCase{"driverText", codesOf({'V', ' ', 'p', 'o', 248, 225, 'd', 'k', 'u'}), "V pořádku"}),
    [](const auto &info) { return std::string(info.param.name); });

// With element 0 in use and no zero anywhere, only the array's size ends the text, which gives 100
// characters and not 99.
TEST(CodesToText, FullArrayWithoutEndReadsAllHundred)
{
    TextCodes codes;
    codes.fill('z');
    EXPECT_EQ(textOf(codes), std::string(100, 'z'));
}

} // namespace
