// The tool's fields: values in and out in the dialogs' ranges, the
// registers behind them and the order they are read and written in.
#include "Fields.h"
#include "Compare.h"
#include "Printable.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace cli;
using namespace kx;

// Exercises the field functions bottom up: single values as text and as JSON, FIELD=VALUE
// assignments, the registers behind each field, and the comparison of a module's values with
// wanted ones. FieldValues pairs a configuration with a presence flag per field, and the register
// order and comparison work on the flagged fields alone. The parsers return an empty string on
// success, and a refused text must leave its target unchanged. The last tests cover the helpers
// that escape text for display and decode a file's bytes. Many expectations rest on the defaults
// of TKonfigurace, such as address 1, 9600 baud and ip 192.168.0.99.
struct ValueCase {
    const char *field;
    const char *text;
    const char *shown; // as valueText gives it back; null: refused
};

class FieldValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(FieldValue, TakesDecimalValuesInRangeAndNothingElse)
{
    const ValueCase &c = GetParam();
    // Dereferenced unchecked, so each name in the table below has to be a real field.
    const Field field = *fieldNamed(c.field);
    kx::TKonfigurace values;
    // The copy is compared after a refusal, which catches a parser that stores part of a value
    // before it fails, such as the first three numbers of 1.2.3.256.
    const kx::TKonfigurace before = values;
    const std::string error = parseValue(field, c.text, values);
    if (!c.shown) {
        EXPECT_FALSE(error.empty());
        // The message names the field first, so it can be shown without further context.
        EXPECT_TRUE(error.starts_with(std::string(c.field) + ": ")) << error;
        EXPECT_EQ(values, before) << "a refused value changes nothing";
        return;
    }
    EXPECT_EQ(error, "");
    EXPECT_EQ(valueText(field, values), c.shown);
}

// Numbers have one spelling: signs, leading zeros, hex prefixes and stray blanks are refused even
// where the value would fit, as with 010. Zero is good for address but not for udp-port or
// udp-timeout, and baud takes a rate, not its index.
INSTANTIATE_TEST_SUITE_P(
    Table, FieldValue,
    ::testing::Values(
        ValueCase{"address", "0", "0"}, ValueCase{"address", "255", "255"}, ValueCase{"address", "$1F", nullptr},
        ValueCase{"address", "0x10", nullptr}, ValueCase{"address", "+10", nullptr},
        ValueCase{"address", "-0", nullptr}, ValueCase{"address", "010", nullptr}, ValueCase{"address", "00", nullptr},
        ValueCase{"address", "99999999999", nullptr}, ValueCase{"address", "256", nullptr},
        ValueCase{"address", "-1", nullptr}, ValueCase{"address", "", nullptr}, ValueCase{"address", "1 ", nullptr},
        ValueCase{"address", "one", nullptr}, ValueCase{"baud", "600", "600"}, ValueCase{"baud", "115200", "115200"},
        ValueCase{"baud", "9601", nullptr}, ValueCase{"baud", "0", nullptr}, ValueCase{"baud", "fast", nullptr},
        ValueCase{"ip", "10.0.0.8", "10.0.0.8"}, ValueCase{"ip", "0.0.0.0", "0.0.0.0"},
        ValueCase{"ip", "255.255.255.255", "255.255.255.255"}, ValueCase{"ip", "010.1.1.1", nullptr},
        ValueCase{"ip", "1.2.3", nullptr}, ValueCase{"ip", "1.2.3.4.5", nullptr}, ValueCase{"ip", "1.2.3.256", nullptr},
        ValueCase{"ip", "1..3.4", nullptr}, ValueCase{"ip", "1.2.3.4.", nullptr},
        ValueCase{"ip", "0001.2.3.4", nullptr}, ValueCase{"ip", "a.b.c.d", nullptr},
        ValueCase{"ip", "-1.2.3.4", nullptr}, ValueCase{"mask", "255.255.255.0", "255.255.255.0"},
        ValueCase{"mask", "255.255.255", nullptr}, ValueCase{"gateway", "192.168.1.1", "192.168.1.1"},
        ValueCase{"gateway", "", nullptr}, ValueCase{"udp-port", "1", "1"}, ValueCase{"udp-port", "65535", "65535"},
        ValueCase{"udp-port", "0", nullptr}, ValueCase{"udp-port", "0x10", nullptr},
        ValueCase{"udp-port", "65536", nullptr}, ValueCase{"udp-timeout", "1", "1"},
        ValueCase{"udp-timeout", "255", "255"}, ValueCase{"udp-timeout", "0", nullptr},
        ValueCase{"udp-timeout", "256", nullptr}));

TEST(FieldAssignment, NamesAndRefusals)
{
    FieldValues values;
    EXPECT_EQ(parseAssignment("ip=10.0.0.8", values), "");
    EXPECT_EQ(parseAssignment("udp-port=5001", values), "");
    EXPECT_TRUE(values.contains(Field::Ip));
    EXPECT_TRUE(values.contains(Field::UdpPort));
    EXPECT_FALSE(values.contains(Field::Mask));
    EXPECT_EQ(values.values.udpPort, 5001);

    // Taken after the two good assignments. The comparison at the end covers the flags as well as
    // the values, so a refused mask may not be marked as present either.
    const FieldValues before = values;
    // The second value is valid in itself; it is refused because ip is already flagged, instead of
    // replacing the first.
    EXPECT_EQ(parseAssignment("ip=10.0.0.9", values), "ip is given twice");
    EXPECT_EQ(parseAssignment("ip", values), "\"ip\" is not FIELD=VALUE (fields: " + fieldNames() + ")");
    EXPECT_EQ(parseAssignment("colour=red", values), "\"colour\" is no field (fields: " + fieldNames() + ")");
    EXPECT_EQ(parseAssignment("mask=255.0", values), "mask: \"255.0\" is not four numbers 0-255 as A.B.C.D");
    EXPECT_EQ(values, before);
    // A value with an escape sequence is shown, never sent to the terminal.
    EXPECT_EQ(parseAssignment("address=\x1b[2J", values), "address: \"\\x1B[2J\" is not a number 0-255");
}

TEST(FieldJson, NumbersAndDottedTexts)
{
    kx::TKonfigurace values;
    values.udpPort = 5001;
    EXPECT_EQ(valueJson(Field::Address, values), Json(1));
    EXPECT_EQ(valueJson(Field::Baud, values), Json(9600));
    EXPECT_EQ(valueJson(Field::Ip, values), Json("192.168.0.99"));
    EXPECT_EQ(valueJson(Field::UdpPort, values), Json(5001));
    // Index 12 stands for no known rate. JSON gives null, while the text form keeps the index so
    // that a reader can see what the module holds.
    values.baudIndex = 12;
    EXPECT_TRUE(valueJson(Field::Baud, values).is_null());
    EXPECT_EQ(valueText(Field::Baud, values), "unknown (index 12)");

    kx::TKonfigurace into;
    EXPECT_EQ(valueFromJson(Field::Ip, Json("10.1.2.3"), into), "");
    EXPECT_EQ(into.ip, (std::array<uint8_t, 4>{10, 1, 2, 3}));
    EXPECT_EQ(valueFromJson(Field::Baud, Json(19200), into), "");
    // Index 5 because the rates count from 0: 600, 1200, 2400, 4800, 9600, 19200.
    EXPECT_EQ(into.baudIndex, 5);
    // JSON types are strict: no number for an ip, no quoted number for a port, and no fraction
    // that would have to be rounded.
    EXPECT_FALSE(valueFromJson(Field::Ip, Json(10), into).empty());
    EXPECT_FALSE(valueFromJson(Field::UdpPort, Json("5000"), into).empty());
    EXPECT_FALSE(valueFromJson(Field::UdpPort, Json(5000.5), into).empty());
    EXPECT_FALSE(valueFromJson(Field::UdpTimeout, Json(256), into).empty());
    // What a module may hold is read, though set refuses it.
    EXPECT_EQ(valueFromJson(Field::UdpTimeout, Json(0), into), "");
    EXPECT_EQ(into.udpTimeout, 0);
    // The low 32 bits of this value are all zero, so a reader that narrowed before checking the
    // range would take it for address 0.
    EXPECT_FALSE(valueFromJson(Field::Address, Json(int64_t(1) << 40), into).empty());
}

TEST(FieldRegisters, PortBytesStandAlone)
{
    kx::TKonfigurace values;
    values.udpPort = 0x1388;
    // Register 33 is the port's high byte and 32 its low byte. Setting one keeps the other: 0x1388
    // becomes 0x2088 here, then 0x2001 below.
    setRegisterByte(values, 33, 0x20);
    EXPECT_EQ(values.udpPort, 0x2088);
    setRegisterByte(values, 32, 0x01);
    EXPECT_EQ(values.udpPort, 0x2001);
    EXPECT_EQ(registerByte(values, 32), 0x01);
    EXPECT_EQ(registerByte(values, 33), 0x20);
    setRegisterByte(values, 63, 9);
    setRegisterByte(values, 62, 7);
    // Registers 4 to 7 are the mask, so register 6 is its third number, mask[2].
    setRegisterByte(values, 6, 128);
    EXPECT_EQ(values.address, 9);
    EXPECT_EQ(values.baudIndex, 7);
    EXPECT_EQ(values.mask[2], 128);
}

// Sets the flags alone and leaves the values at their defaults, which is enough for readOrder and
// writeOrder.
FieldValues with(std::initializer_list<Field> fields)
{
    FieldValues values;
    for (const Field field : fields)
        values.has[size_t(field)] = true;
    return values;
}

TEST(FieldRegisters, ReadInFieldOrderWrittenNetworkFirstThenBaudThenAddress)
{
    const FieldValues all =
        with({Field::Address, Field::Baud, Field::Ip, Field::Mask, Field::Gateway, Field::UdpPort, Field::UdpTimeout});
    // Reading follows the order of the fields, so address (63) and baud (62) come first although
    // their registers are the highest.
    EXPECT_EQ(readOrder(all), (std::vector<uint8_t>{63, 62, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 32, 33, 48}));
    // Writing moves those two to the end, baud before address. The partial set below keeps the
    // same order with baud left out.
    EXPECT_EQ(writeOrder(all), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 32, 33, 48, 62, 63}));
    EXPECT_EQ(writeOrder(with({Field::Address, Field::UdpTimeout, Field::Ip})),
              (std::vector<uint8_t>{0, 1, 2, 3, 48, 63}));
    // UdpPort is listed first but read last: the order comes from the fields, not from the
    // caller's list.
    EXPECT_EQ(readOrder(with({Field::UdpPort, Field::Address})), (std::vector<uint8_t>{63, 32, 33}));
}

TEST(FieldChanges, RegisterByRegister)
{
    kx::TKonfigurace module;
    FieldValues wanted;
    ASSERT_EQ(parseAssignment("ip=192.168.0.100", wanted), "");
    ASSERT_EQ(parseAssignment("udp-port=5001", wanted), ""); // 0x1389: the low byte alone differs
    // Equal to the default mask, so it is wanted but is no difference and must not appear in the
    // results.
    ASSERT_EQ(parseAssignment("mask=255.255.255.0", wanted), "");
    ASSERT_EQ(parseAssignment("address=4", wanted), "");
    // Differences come in field order: address was assigned last and is found first.
    const std::vector<Difference> found = compare(module, wanted);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].field, Field::Address);
    EXPECT_EQ(found[0].module, "1");
    EXPECT_EQ(found[0].wanted, "4");
    EXPECT_EQ(found[1].field, Field::Ip);
    EXPECT_EQ(found[1].module, "192.168.0.99");
    EXPECT_EQ(found[1].wanted, "192.168.0.100");
    EXPECT_EQ(found[2].field, Field::UdpPort);
    // Just the bytes that differ: 99 to 100 is the last number of the ip (register 3), 0x1388 to
    // 0x1389 is the low byte (32), and the address is register 63.
    EXPECT_EQ(differingRegisters(module, wanted), (std::vector<uint8_t>{3, 32, 63}));
    // With nothing flagged nothing differs, whatever values the record holds.
    EXPECT_TRUE(differingRegisters(module, FieldValues{}).empty());
}

TEST(FieldChanges, WrittenRegistersDescribedByField)
{
    // Adjacent registers of a field are joined into a range; a lone one is named with the singular
    // "register".
    EXPECT_EQ(describeRegisters({0, 1, 2, 3, 32}), "ip (registers 0-3), udp-port (register 32)");
    // Registers 1 and 3 are not adjacent, so they are listed and not written as 1-3. The fields
    // follow the order of the registers passed in.
    EXPECT_EQ(describeRegisters({1, 3, 48, 62}), "ip (registers 1, 3), udp-timeout (register 48), baud (register 62)");
    EXPECT_EQ(describeRegisters({}), "");
}

TEST(PrintableText, ControlsAndBrokenUtf8Escaped)
{
    EXPECT_EQ(printable("KX-4860 "), "KX-4860 ");
    EXPECT_EQ(printable("Chyba spojení"), "Chyba spojení");
    EXPECT_EQ(printable("a\x1b[31mb"), "a\\x1B[31mb");
    EXPECT_EQ(printable("\r\n\t\x7f"), "\\x0D\\x0A\\x09\\x7F");
    EXPECT_EQ(printable("\xc2\x9b"), "\\xC2\\x9B") << "a C1 control, the one-byte CSI";
    // 0xFF cannot occur in UTF-8, and 0xC3 opens a two-byte character that never gets its second
    // byte.
    EXPECT_EQ(printable("\xff\xc3"), "\\xFF\\xC3");
    EXPECT_EQ(inQuotes("a\"b\\c"), "\"a\\\"b\\\\c\"");
    // A long text is quoted in part, never cut inside a character.
    EXPECT_EQ(inQuotes(std::string(59, 'a') + "čč"), "\"" + std::string(59, 'a') + "č...\"");
    // Sixty characters is the most shown in full. Above, 59 letters and one č make sixty, so the
    // second č is replaced by the dots.
    EXPECT_EQ(inQuotes(std::string(60, 'a')), "\"" + std::string(60, 'a') + "\"");
    // A path as typed: its backslashes and its length as they are.
    EXPECT_EQ(quotedPath("C:\\data\\Nová složka"), "\"C:\\data\\Nová složka\"");
    EXPECT_EQ(quotedPath(std::string(200, 'p')), "\"" + std::string(200, 'p') + "\"");
    EXPECT_EQ(quotedPath("a\x1b[2J"), "\"a\\x1B[2J\"");
}

TEST(FileText, Utf8WithOrWithoutItsMarkAndUtf16WithOne)
{
    // Texts with zero bytes are built with an explicit length, since a plain literal would end at
    // the first zero. The literals are split after \x00 because the following 5 would otherwise be
    // read as part of the hex escape. No value means that the bytes could not be decoded, which
    // differs from the empty text of an empty file.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"/5 ip=10.0.0.1\n", "/5 ip=10.0.0.1\n"},
        {"\xEF\xBB\xBF/5\n", "/5\n"},
        {std::string("\xFF\xFE/\x00"
                     "5\x00\n\x00",
                     8),
         "/5\n"}, // Notepad's "Unicode"
        {std::string("\xFE\xFF\x00/\x00"
                     "5\x00\n",
                     8),
         "/5\n"},                                                                  // big-endian
        {std::string("\xFF\xFE\x0D\x01\x3D\xD8\x00\xDE", 8), "č\xF0\x9F\x98\x80"}, // a surrogate pair
        {std::string("\xFF\xFE/\x00"
                     "5",
                     5),
         std::nullopt},                                     // an odd byte
        {std::string("\xFF\xFE\x3D\xD8", 4), std::nullopt}, // half a pair
        {std::string("\xFF\xFE\x00\xDE", 4), std::nullopt}, // the other half alone
        {"", ""},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(textOfFile(bytes), text) << printable(bytes);
    // Names the encoding from its mark alone; text without a mark gives an empty name, even when
    // it holds bytes beyond ASCII.
    EXPECT_EQ(byteOrderMark("\xFF\xFE["), "UTF-16LE");
    EXPECT_EQ(byteOrderMark("[Připojení]"), "");
}

} // namespace
