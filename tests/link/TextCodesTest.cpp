#include "Dekl.h"

#include <gtest/gtest.h>

namespace {

using kx::TextCodes;

TextCodes codesOf(std::initializer_list<int32_t> values, size_t from = 0)
{
    TextCodes codes{};
    size_t i = from;
    for (int32_t v : values)
        codes[i++] = v;
    return codes;
}

QString textOf(const TextCodes &codes)
{
    QString text = QStringLiteral("previous");
    kx::CodesToText(codes, text);
    return text;
}

TEST(TextToCodes, LeavesElementZeroAndWritesFromOne)
{
    TextCodes codes;
    codes.fill(-5);
    EXPECT_EQ(kx::TextToCodes(QStringLiteral("abc"), codes), 0);
    EXPECT_EQ(codes, codesOf({0, 97, 98, 99}));
    EXPECT_EQ(textOf(codes), QStringLiteral("abc"));
}

TEST(TextToCodes, EmptyTextGivesAllZeros)
{
    TextCodes codes;
    codes.fill(7);
    kx::TextToCodes(QString(), codes);
    EXPECT_EQ(codes, TextCodes{});
}

TEST(TextToCodes, CutsAtNinetyNineCharacters)
{
    QString text;
    for (int i = 0; i < 150; ++i)
        text += QChar(u'A' + i % 26);
    TextCodes codes;
    kx::TextToCodes(text, codes);
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[99], text[98].unicode());
    EXPECT_EQ(textOf(codes), text.left(99));
}

TEST(TextToCodes, CzechTextRoundTripsThroughWindows1250)
{
    const QString text = QStringLiteral("V pořádku");
    TextCodes codes;
    kx::TextToCodes(text, codes);
    EXPECT_EQ(codes, codesOf({0, 'V', ' ', 'p', 'o', 248, 225, 'd', 'k', 'u'}));
    EXPECT_EQ(textOf(codes), text);
}

struct ReadCase {
    const char *name;
    TextCodes codes;
    QString text;
};

class CodesToTextTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CodesToTextTest, ReadsBothForms)
{
    EXPECT_EQ(textOf(GetParam().codes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Arrays, CodesToTextTest,
    ::testing::Values(ReadCase{"fromZero", codesOf({97, 98, 99}), QStringLiteral("abc")},
                      ReadCase{"fromOne", codesOf({0, 97, 98, 99}), QStringLiteral("abc")},
                      ReadCase{"allZero", TextCodes{}, QString()},
                      ReadCase{"zeroAtOne", codesOf({'x'}, 2), QString()},
                      ReadCase{"lowBitsOnly", codesOf({0x141, 0x100 + 'b'}), QStringLiteral("Ab")},
                      ReadCase{"driverText", codesOf({'V', ' ', 'p', 'o', 248, 225, 'd', 'k', 'u'}),
                               QStringLiteral("V pořádku")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CodesToText, FullArrayWithoutEndReadsAllHundred)
{
    TextCodes codes;
    codes.fill('z');
    EXPECT_EQ(textOf(codes), QString(100, u'z'));
}

} // namespace
