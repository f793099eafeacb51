/*
 * Checks lookup and editing of INI text that is kept as raw bytes, so that an edit leaves the rest
 * of the file alone. The two tables convert each row from UTF-8 to Windows-1250, give it to a
 * document, and compare either the value found or the whole content after one change. The tests
 * after them build their bytes directly, to cover arbitrary byte values and the choice between
 * Windows-1250 and UTF-8. Names and values are handed over as UTF-8 whichever encoding the file
 * has, while the document's bytes stay in the file's own.
 */
#include "IniDocument.h"
#include "kx4860/Cp1250.h"

#include <gtest/gtest.h>

namespace {

using kx::IniDocument;

// Files are Windows-1250; the tests write them in UTF-8 for reading's sake.
std::string cp(const char *utf8)
{
    return kx4860::cp1250::fromUtf8(utf8);
}

struct ReadCase {
    const char *name;
    const char *file;
    const char *section;
    const char *key;
    // No value means the key was not found, which is different from a key that is found with an
    // empty value.
    std::optional<const char *> value;
};

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, FindsValue)
{
    const ReadCase &c = GetParam();
    const IniDocument doc(cp(c.file));
    const auto value = doc.value(c.section, c.key);
    // Stops the test when only one side has a value, since the comparison below dereferences both.
    ASSERT_EQ(value.has_value(), c.value.has_value());
    if (value) {
        EXPECT_EQ(*value, *c.value);
    }
}

// Only the first section of a name is searched: in "[a] [a] k=2" the key is not found. Blanks
// around names and values are dropped and those inside kept; quotes save a trailing blank, so "v "
// comes back with it. Letter case of names does not matter, accented letters included.
INSTANTIATE_TEST_SUITE_P(
    Files, IniRead,
    ::testing::Values(ReadCase{"plain", "[Připojení]\r\nRozhraní=LAN\r\n", "Připojení", "Rozhraní", "LAN"},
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

// The whole content is compared, so a change to a neighbouring line or its ending fails the test
// too.
TEST_P(IniWrite, ChangesOnlyItsLine)
{
    const WriteCase &c = GetParam();
    IniDocument doc(cp(c.before));
    doc.setValue(c.section, c.key, c.value);
    EXPECT_EQ(doc.bytes(), cp(c.after));
}

// A replaced line keeps its own ending and the file's spelling of the key, but loses the blanks
// around the equals sign: "k = old " set through "K" becomes "k=new". Added lines end in CR LF
// even in a file with bare LF, and an unfinished last line is closed with CR LF first. A new key
// goes into the first section of its name, where reading looks for it, even if a later copy
// already has that key. CR and LF are taken out of a value, so it cannot start a line of its own.
INSTANTIATE_TEST_SUITE_P(
    Files, IniWrite,
    ::testing::Values(
        WriteCase{"newFile", "", "Připojení", "Adresa", "5", "[Připojení]\r\nAdresa=5\r\n"},
        WriteCase{"replaceInPlaceKeepsEnding", "[a]\nx=1\nk = old \ny=2\n", "a", "K", "new", "[a]\nx=1\nk=new\ny=2\n"},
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
    std::string bytes;
    // The block holds every byte value once, NUL, CR and LF among them. The counter is an int
    // because an 8-bit one would wrap before reaching 256.
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    bytes += "\n[a]\nk=1\n";
    IniDocument doc(bytes);
    doc.setValue("a", "k", "2");
    std::string expected = bytes;
    // In the ascending block "k" is followed by "l", so the search can only hit the key line at
    // the end.
    expected.replace(expected.find("k=1"), 3, "k=2");
    EXPECT_EQ(doc.bytes(), expected);
}

TEST(IniDocument, WritesNamesAndValuesInWindows1250)
{
    IniDocument doc;
    doc.setValue("Připojení", "Rozhraní", "Číslo");
    // One byte a character: F8, ED and C8 are the accented letters in Windows-1250. An empty
    // document gets the section line before the key.
    EXPECT_EQ(doc.bytes(), "[P\xF8ipojen\xED]\r\nRozhran\xED=\xC8\xEDslo\r\n");
}

} // namespace

namespace {

// Files saved by a UTF-8 editor are read as UTF-8 and written back so.
TEST(IniDocument, Utf8FilesKeepTheirEncoding)
{
    // Both with and without the byte order mark; where there is one, it must still open the file
    // after the edits.
    for (const std::string bom : {"", "\xEF\xBB\xBF"}) {
        IniDocument doc(bom + "[Připojení]\nRozhraní=LAN\n; poznámka – ponechat\n");
        EXPECT_EQ(doc.encoding(), IniDocument::Encoding::Utf8);
        EXPECT_EQ(doc.value("PŘIPOJENÍ", "rozhraní"), "LAN");
        doc.setValue("Připojení", "Adresa", "3");
        doc.setValue("LAN", "IP adresa", "bráno");
        // The comment line counts as content of its section, so the new key lands after it. The
        // added text is UTF-8 like the rest; one Windows-1250 byte among it would mix two
        // encodings in one file.
        EXPECT_EQ(doc.bytes(), bom + "[Připojení]\nRozhraní=LAN\n; poznámka – ponechat\nAdresa=3\r\n"
                                     "[LAN]\r\nIP adresa=bráno\r\n");
    }
}

TEST(IniDocument, EncodingIsTakenFromTheBytes)
{
    // Plain ASCII reads the same in both encodings and counts as Windows-1250. Without a mark, one
    // invalid sequence decides for the whole file: E9 before a line feed is no UTF-8, although the
    // section name ahead of it is.
    const struct {
        const char *name;
        std::string bytes;
        IniDocument::Encoding encoding;
    } cases[] = {
        {"empty", "", IniDocument::Encoding::Cp1250},
        {"ascii", "[a]\nk=v\n", IniDocument::Encoding::Cp1250},
        {"czechCp1250", cp("[Připojení]\nRozhraní=LAN\n"), IniDocument::Encoding::Cp1250},
        {"czechUtf8", "[Připojení]\nRozhraní=LAN\n", IniDocument::Encoding::Utf8},
        {"bomOnly", "\xEF\xBB\xBF", IniDocument::Encoding::Utf8},
        {"utf8ThenStrayByte", "[Připojení]\n\xE9\n", IniDocument::Encoding::Cp1250},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IniDocument(c.bytes).encoding(), c.encoding) << c.name;
}

TEST(IniDocument, BytesThatAreNoUtf8BehindAMarkSurvive)
{
    // FF and FE occur in no valid UTF-8, so this line cannot be decoded and encoded again without
    // loss; it has to be carried over as bytes.
    const std::string before = "\xEF\xBB\xBF[a]\n\xFF\xFE junk\nk=1\n";
    IniDocument doc(before);
    doc.setValue("a", "k", "2");
    EXPECT_EQ(doc.bytes(), "\xEF\xBB\xBF[a]\n\xFF\xFE junk\nk=2\n");
}

} // namespace
