// Our Windows-1250 table against the platform's converter, and the UTF-8
// side of the conversion.
#include "kx4860/Cp1250.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

namespace cp = kx4860::cp1250;

TEST(Cp1250, EveryDefinedByteDecodesAsThePlatformDoes)
{
    QStringDecoder platform("windows-1250");
    ASSERT_TRUE(platform.isValid()) << "this Qt has no Windows-1250 converter to check against";
    int undefined = 0;
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const QString theirs = platform(QByteArrayView(&byte, 1));
        ASSERT_EQ(theirs.size(), 1) << b;
        if (theirs[0] == QChar::ReplacementCharacter || theirs[0].unicode() == b) {
            // Undefined in the code page: Windows keeps the byte's value.
            EXPECT_EQ(cp::toUnicode(uint8_t(b)), char16_t(b)) << b;
            undefined += theirs[0] == QChar::ReplacementCharacter;
            continue;
        }
        EXPECT_EQ(cp::toUnicode(uint8_t(b)), theirs[0].unicode()) << b;
    }
    EXPECT_LE(undefined, 5);
}

TEST(Cp1250, EveryCharacterOfTheTableEncodesAsThePlatformDoes)
{
    QStringEncoder platform("windows-1250");
    ASSERT_TRUE(platform.isValid());
    for (int b = 0; b < 256; ++b) {
        const char16_t c = cp::toUnicode(uint8_t(b));
        EXPECT_EQ(cp::fromUnicode(c), uint8_t(b)) << b;
        const QByteArray theirs = platform(QStringView(&c, 1));
        if (c >= 0x80 && c < 0xA0)
            continue; // the five undefined bytes
        ASSERT_EQ(theirs.size(), 1) << b;
        EXPECT_EQ(uint8_t(theirs[0]), b);
    }
    // Outside the code page, as the platform's converter substitutes.
    for (const char16_t c : {char16_t(u'€' + 1), u'ω', u'中'}) {
        EXPECT_EQ(cp::fromUnicode(c), std::nullopt);
        EXPECT_EQ(platform(QStringView(&c, 1)), QByteArray(1, char(cp::kUnmappable)));
    }
}

TEST(Cp1250, Utf8RoundTrip)
{
    const std::string czech = "Připojení úspěšně inicializováno – „ok“";
    const std::string bytes = cp::fromUtf8(czech);
    EXPECT_EQ(bytes.size(), 39u);       // one byte a character
    EXPECT_EQ(uint8_t(bytes[1]), 0xF8); // ř
    EXPECT_EQ(cp::toUtf8(bytes), czech);
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    EXPECT_EQ(cp::fromUtf8(cp::toUtf8(all)), all);
}

TEST(Cp1250, InvalidUtf8BecomesSubstitutes)
{
    const struct {
        std::string utf8;
        std::string bytes;
    } cases[] = {
        {"a\xC3", "a\x1A"},                       // cut sequence
        {"\xC0\xAF", "\x1A\x1A"},                 // overlong
        {"\xED\xA0\x80", "\x1A\x1A\x1A"},         // surrogate
        {"\xF4\x90\x80\x80", "\x1A\x1A\x1A\x1A"}, // above U+10FFFF
        {"\xF0\x9F\x98\x80", "\x1A"},             // valid, outside the code page
        {"\x80z", "\x1Az"},                       // stray continuation byte
    };
    for (const auto &c : cases) {
        EXPECT_EQ(cp::fromUtf8(c.utf8), c.bytes) << c.utf8;
        EXPECT_EQ(cp::isValidUtf8(c.utf8), c.bytes == "\x1A") << c.utf8;
    }
}

} // namespace
