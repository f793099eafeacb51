#include "Cp1250.h"
#include "IniDocument.h"

#include <gtest/gtest.h>

namespace {

using kx::IniDocument;

// Files are Windows-1250; the tests write them in UTF-8 for reading's sake.
QByteArray cp(const char *utf8)
{
    return kx::toCp1250(QString::fromUtf8(utf8));
}

struct ReadCase {
    const char *name;
    const char *file;
    const char *section;
    const char *key;
    std::optional<const char *> value;
};

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, FindsValue)
{
    const ReadCase &c = GetParam();
    const IniDocument doc(cp(c.file));
    const auto value = doc.value(QString::fromUtf8(c.section), QString::fromUtf8(c.key));
    ASSERT_EQ(value.has_value(), c.value.has_value());
    if (value) {
        EXPECT_EQ(*value, QString::fromUtf8(*c.value));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, IniRead,
    ::testing::Values(
        ReadCase{"plain", "[Připojení]\r\nRozhraní=LAN\r\n", "Připojení", "Rozhraní", "LAN"},
        ReadCase{"lfOnly", "[Připojení]\nRozhraní=LAN\n", "Připojení", "Rozhraní", "LAN"},
        ReadCase{"noFinalNewline", "[a]\nk=v", "a", "k", "v"},
        ReadCase{"caseOfNames", "[PŘIPOJENÍ]\nROZHRANÍ=LAN\n", "připojení", "rozhraní", "LAN"},
        ReadCase{"blanksAround", "  [ a ]  \n\t k \t=  v w \t\n", "a", "k", "v w"},
        ReadCase{"quotes", "[a]\nk=\"v \"\n", "a", "k", "v "},
        ReadCase{"emptyValue", "[a]\nk=\n", "a", "k", ""},
        ReadCase{"equalsInValue", "[a]\nk=x=y\n", "a", "k", "x=y"},
        ReadCase{"firstKeyWins", "[a]\nk=1\nk=2\n", "a", "k", "1"},
        ReadCase{"firstSectionWins", "[a]\nk=1\n[a]\nk=2\n", "a", "k", "1"},
        ReadCase{"keyOnlyInSecondCopy", "[a]\n[a]\nk=2\n", "a", "k", std::nullopt},
        ReadCase{"otherSection", "[a]\nk=1\n[b]\nk=2\n", "b", "k", "2"},
        ReadCase{"beforeAnySection", "k=1\n[a]\n", "a", "k", std::nullopt},
        ReadCase{"commentLine", "[a]\n;k=1\n", "a", "k", std::nullopt},
        ReadCase{"lineWithoutEquals", "[a]\nk\n", "a", "k", std::nullopt},
        ReadCase{"missingSection", "[a]\nk=1\n", "b", "k", std::nullopt},
        ReadCase{"emptyFile", "", "a", "k", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

struct WriteCase {
    const char *name;
    const char *before;
    const char *section;
    const char *key;
    const char *value;
    const char *after;
};

class IniWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWrite, ChangesOnlyItsLine)
{
    const WriteCase &c = GetParam();
    IniDocument doc(cp(c.before));
    doc.setValue(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QString::fromUtf8(c.value));
    EXPECT_EQ(doc.bytes(), cp(c.after));
}

INSTANTIATE_TEST_SUITE_P(
    Files, IniWrite,
    ::testing::Values(
        WriteCase{"newFile", "", "Připojení", "Adresa", "5", "[Připojení]\r\nAdresa=5\r\n"},
        WriteCase{"replaceInPlaceKeepsEnding", "[a]\nx=1\nk = old \ny=2\n", "a", "K", "new",
                  "[a]\nx=1\nk=new\ny=2\n"},
        WriteCase{"appendKeyAfterLastContent", "[a]\r\nx=1\r\n\r\n[b]\r\n", "a", "k", "2",
                  "[a]\r\nx=1\r\nk=2\r\n\r\n[b]\r\n"},
        WriteCase{"appendKeyToLastSectionWithoutNewline", "[a]\nx=1", "a", "k", "2", "[a]\nx=1\r\nk=2\r\n"},
        WriteCase{"appendSection", "; comment\n[a]\nx=1", "b", "k", "2", "; comment\n[a]\nx=1\r\n[b]\r\nk=2\r\n"},
        WriteCase{"firstOfDuplicateKeys", "[a]\nk=1\nk=2\n", "a", "k", "3", "[a]\nk=3\nk=2\n"},
        WriteCase{"firstOfDuplicateSections", "[a]\n[a]\nk=2\n", "a", "k", "3", "[a]\nk=3\r\n[a]\nk=2\n"},
        WriteCase{"lineBreaksCannotAddLines", "[a]\n", "a", "ip", "1.2.3.4\r\n[b]\nk=1", "[a]\nip=1.2.3.4[b]k=1\r\n"},
        WriteCase{"foreignLinesKeptByteForByte", "\xEF\xBB\xBFjunk\n  [ x ] ; c\n\tq == w\n[a]\nk=1\n", "a", "k", "2",
                  "\xEF\xBB\xBFjunk\n  [ x ] ; c\n\tq == w\n[a]\nk=2\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(IniDocument, KeepsEveryByteItDoesNotOwn)
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    bytes += "\n[a]\nk=1\n";
    IniDocument doc(bytes);
    doc.setValue(u"a", u"k", u"2");
    QByteArray expected = bytes;
    expected.replace("k=1", "k=2");
    EXPECT_EQ(doc.bytes(), expected);
}

TEST(IniDocument, WritesNamesAndValuesInWindows1250)
{
    IniDocument doc;
    doc.setValue(u"Připojení", u"Rozhraní", u"Číslo");
    EXPECT_EQ(doc.bytes(), QByteArray("[P\xF8ipojen\xED]\r\nRozhran\xED=\xC8\xEDslo\r\n"));
}

} // namespace
