/*
 * Checks how the settings record travels to the INI file and back, using a real file at the place
 * where the program looks for it. Tests put text into the file, load it over a record of defaults
 * and look at the fields, or save a record and compare the bytes. Loading reads the sections of
 * all interfaces, while saving writes the common section and only the one of the chosen type.
 * Expected texts pass through cp() where the file is to hold Windows-1250; the tests on UTF-8
 * leave it out.
 */
#include "../support/Cp1250Bytes.h"
#include "../support/SettingsFile.h"
#include "Dekl.h"
#include "IniDocument.h"
#include "IniFile.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

using kx::TData;

// Each test starts from a record of defaults and its own SettingsFile. The parameterised fixtures
// below inherit both.
class Settings : public ::testing::Test {
protected:
    SettingsFile file;
    TData data;
    void SetUp() override { kx::SetDefaults(&data); }
};

TEST_F(Settings, NoFileLoadsNothingAndSaveWritesDefaults)
{
    // With no file the load reports false and leaves the record as it was, so the defaults checked
    // next are those from SetUp.
    EXPECT_FALSE(kx::LoadSettings(&data));
    TData defaults;
    kx::SetDefaults(&defaults);
    EXPECT_EQ(data.interfaceType, 0);
    EXPECT_EQ(data.baudRate, 9600u);
    EXPECT_EQ(data.lan.ip, "192.168.0.99");

    // Saved without an earlier record to compare against, so all keys for type 0 are written. The
    // sections of the other interfaces do not appear.
    ASSERT_TRUE(kx::SaveSettings(&data));
    EXPECT_EQ(file.read(), cp("[Připojení]\r\nRozhraní=COMx\r\nAdresa=0\r\nRychlost=9600\r\n"
                              "[COMx]\r\nČíslo portu=1\r\n"));
}

TEST_F(Settings, FileBytesAreWindows1250)
{
    kx::SaveSettings(&data);
    const std::string bytes = file.read();
    // The bytes are spelled out instead of going through cp(), so a mistake in that helper could
    // not hide one in the save. In Windows-1250 ř is F8, í is ED and Č is C8.
    EXPECT_TRUE(bytes.starts_with("[P\xF8ipojen\xED]\r\nRozhran\xED=COMx\r\n"));
    EXPECT_NE(bytes.find("\xC8\xEDslo portu=1\r\n"), std::string::npos);
}

TEST_F(Settings, NoInterfaceNameMeansNoFile)
{
    // The value jkl acts like a missing key: the load reports false and the address 5 is not
    // taken. Other unknown names, such as RS485 in InterfaceName, still let the rest of the file
    // be read.
    file.write(cp("[Připojení]\r\nRozhraní=jkl\r\nAdresa=5\r\n"));
    EXPECT_FALSE(kx::LoadSettings(&data));
    EXPECT_EQ(data.moduleAddress, 0);
    file.write(cp("[Připojení]\r\nAdresa=5\r\n"));
    EXPECT_FALSE(kx::LoadSettings(&data));
    EXPECT_EQ(data.moduleAddress, 0);
}

// A file saved again by a Windows editor as "Unicode" would load as no
// settings at all: the check names its encoding. A UTF-8 mark loads.
TEST_F(Settings, TextTheSettingsCannotTakeIsNamed)
{
    const struct {
        const char *name;
        // The UTF-16 rows pass a length of 4 because their text contains a NUL byte, at which a
        // string built from the literal alone would end.
        std::string bytes;
        kx::SettingsTextFault fault;
        std::string_view encoding;
    } cases[] = {
        {"Windows-1250", cp("[Připojení]\r\nRozhraní=LAN\r\n"), kx::SettingsTextFault::None, ""},
        {"UTF-8 with its mark", "\xEF\xBB\xBF[P\xC5\x99ipojen\xC3\xAD]\r\n", kx::SettingsTextFault::None, ""},
        {"empty", "", kx::SettingsTextFault::None, ""},
        {"UTF-16LE", std::string("\xFF\xFE[\x00", 4), kx::SettingsTextFault::Utf16, "UTF-16LE"},
        {"UTF-16BE", std::string("\xFE\xFF\x00[", 4), kx::SettingsTextFault::Utf16, "UTF-16BE"},
        {"a UTF-16 mark alone", "\xFF\xFE", kx::SettingsTextFault::Utf16, "UTF-16LE"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        file.write(c.bytes);
        const kx::SettingsText text = kx::checkSettingsText(file.path());
        EXPECT_EQ(text.fault, c.fault);
        EXPECT_EQ(text.encoding, c.encoding);
    }
    file.clear();
    // No file is a fault, unlike the empty file in the table above, which passes as None.
    EXPECT_EQ(kx::checkSettingsText(file.path()).fault, kx::SettingsTextFault::Unreadable) << "no file";
}

TEST_F(Settings, WindowsWrittenFileLoads)
{
    // LAN is chosen, yet the values of the other three interfaces have to arrive as well. KX-4860
    // and LAN use the same key names with different values, so mixing up the sections would show.
    file.write(cp("[Připojení]\r\nRozhraní=LAN\r\nAdresa=3\r\nRychlost=19200\r\n[COMx]\r\nČíslo portu=4\r\n"
                  "[PCI-860]\r\nBázová adresa=800\r\n[KX-4860]\r\nIP adresa=10.0.0.1\r\nUDP port=6000\r\n"
                  "UDP timeout=50\r\n[LAN]\r\nIP adresa=127.0.0.1\r\nUDP port=5001\r\nUDP timeout=250\r\n"));
    EXPECT_TRUE(kx::LoadSettings(&data));
    EXPECT_EQ(data.interfaceType, 5);
    EXPECT_EQ(data.moduleAddress, 3);
    EXPECT_EQ(data.baudRate, 19200u);
    EXPECT_EQ(data.comPort, 4);
    EXPECT_EQ(data.isaBase, 800);
    EXPECT_EQ(data.converter.ip, "10.0.0.1");
    EXPECT_EQ(data.converter.port, 6000);
    EXPECT_EQ(data.converter.timeout, 50);
    EXPECT_EQ(data.lan.ip, "127.0.0.1");
    EXPECT_EQ(data.lan.port, 5001);
    EXPECT_EQ(data.lan.timeout, 250);
}

// `type` is the one expected after the load. For a name that is not recognised it is 3, the type
// the record held before.
struct NameCase {
    const char *name;
    const char *value;
    uint8_t type;
};

class InterfaceName : public Settings, public ::testing::WithParamInterface<NameCase> {};

TEST_P(InterfaceName, OnlyExactNamesChangeTheType)
{
    data.interfaceType = 3;
    // Plain \n line ends are used here, so this also covers files without \r\n.
    file.write(cp("[Připojení]\nRozhraní=") + cp(GetParam().value) + "\nAdresa=9\n");
    EXPECT_TRUE(kx::LoadSettings(&data));
    EXPECT_EQ(data.interfaceType, GetParam().type);
    EXPECT_EQ(data.moduleAddress, 9); // read whatever the name
}

// Names of interfaces are compared with their case, so "lan" and "Comx" change nothing. An empty
// value still counts as a file that was read, unlike a missing key.
INSTANTIATE_TEST_SUITE_P(Names, InterfaceName,
                         ::testing::Values(NameCase{"com", "COMx", 0}, NameCase{"isa", "PCI-860", 1},
                                           NameCase{"pci", "PCI-4860", 2}, NameCase{"usb", "USB-4860", 3},
                                           NameCase{"converter", "KX-4860", 4}, NameCase{"lan", "LAN", 5},
                                           NameCase{"empty", "", 3}, NameCase{"unknown", "RS485", 3},
                                           NameCase{"otherCase", "lan", 3}, NameCase{"otherCase2", "Comx", 3}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Settings, IntegersNarrowAndAcceptHexadecimal)
{
    // Set apart from the default 9600, so that the check after "fast" shows the old value being
    // kept and not the default being restored.
    data.baudRate = 4800;
    file.write(cp("[Připojení]\nRozhraní=COMx\nAdresa=300\nRychlost=fast\n[PCI-860]\nBázová adresa=0x310\n"
                  "[COMx]\nČíslo portu=$101\n[LAN]\nUDP port=-1\nUDP timeout=0X10\n"));
    EXPECT_TRUE(kx::LoadSettings(&data));
    // The address keeps only the low 8 bits: 300 - 256 = 44. The port number $101 is 257 and
    // becomes 1 in the same way.
    EXPECT_EQ(data.moduleAddress, 44);
    EXPECT_EQ(data.baudRate, 4800u);
    EXPECT_EQ(data.isaBase, 784);
    EXPECT_EQ(data.comPort, 1);
    EXPECT_EQ(data.lan.port, -1);
    EXPECT_EQ(data.lan.timeout, 16);

    file.write(cp("[Připojení]\nRozhraní=COMx\n[PCI-860]\nBázová adresa=$310\n"));
    // Cleared because the file before this one gave 784 too; without it a load that ignored the $
    // spelling would pass.
    data.isaBase = 0;
    kx::LoadSettings(&data);
    EXPECT_EQ(data.isaBase, 784);
    file.write(cp("[Připojení]\nRozhraní=COMx\n[PCI-860]\nBázová adresa=0x10300\n"));
    kx::LoadSettings(&data);
    // Only the low 16 bits are kept, so 0x10300 turns into 0x300.
    EXPECT_EQ(data.isaBase, 0x300);
}

// Whatever a load puts into the record, a save writes so that the next load
// gives the same record and the save after it the same file.
TEST_F(Settings, LoadSaveLoadIsAFixedPoint)
{
    // The edges of signed and unsigned 32-bit numbers, both hexadecimal prefixes and explicit
    // signs, the places where a value could be read one way and written another.
    const char *const values[] = {"-1", "-2147483648", "2147483647", "0x80000000", "$FFFFFFFF", "4294967295",
                                  "0",  "115200",      "-0",         "+12",        "0x7fffffff"};
    for (const char *value : values) {
        const std::string v = value;
        file.write(cp("[Připojení]\r\nRozhraní=LAN\r\nAdresa=" + v + "\r\nRychlost=" + v +
                      "\r\n[LAN]\r\nUDP port=" + v + "\r\nUDP timeout=" + v + "\r\n[COMx]\r\nČíslo portu=" + v +
                      "\r\n[PCI-860]\r\nBázová adresa=" + v + "\r\n"));
        TData first;
        kx::SetDefaults(&first);
        ASSERT_TRUE(kx::LoadSettings(&first));
        // A save writes just the section of its type, so three types are needed to cover the
        // numbers of COMx, PCI-860 and LAN. The file is not reset between them, and each save
        // works on what the one before left.
        for (uint8_t type : {0, 1, 5}) {
            first.interfaceType = type;
            ASSERT_TRUE(kx::SaveSettings(&first));
            const std::string saved = file.read();
            TData second;
            kx::SetDefaults(&second);
            second.baudRate = 1; // no default may hide a value that did not read back
            second.lan.port = second.lan.timeout = 2;
            second.comPort = 3;
            second.isaBase = 4;
            ASSERT_TRUE(kx::LoadSettings(&second));
            EXPECT_EQ(second.baudRate, first.baudRate) << value;
            EXPECT_EQ(second.moduleAddress, first.moduleAddress) << value;
            // Only the fields whose section this type has just written are compared; speed and
            // address belong to the common section and are checked for all types.
            if (type == 5) {
                EXPECT_EQ(second.lan.port, first.lan.port) << value;
                EXPECT_EQ(second.lan.timeout, first.lan.timeout) << value;
            }
            if (type == 0) {
                EXPECT_EQ(second.comPort, first.comPort) << value;
            }
            if (type == 1) {
                EXPECT_EQ(second.isaBase, first.isaBase) << value;
            }
            // Saving the record that was read back has to give the same bytes, so repeated runs of
            // the program do not make the file drift.
            ASSERT_TRUE(kx::SaveSettings(&second));
            EXPECT_EQ(file.read(), saved) << value;
        }
    }
}

// Every key the program may write, each holding a value no save produces.
const char *const kAllKeys = "[Připojení]\r\nRozhraní=x\r\nAdresa=x\r\nRychlost=x\r\n[COMx]\r\nČíslo portu=x\r\n"
                             "[PCI-860]\r\nBázová adresa=x\r\n[KX-4860]\r\nIP adresa=x\r\nUDP port=x\r\n"
                             "UDP timeout=x\r\n[LAN]\r\nIP adresa=x\r\nUDP port=x\r\nUDP timeout=x\r\n"
                             "[Jiné]\r\nklíč=x\r\n";

// `written` holds pairs of section and key. It is empty for types 2 and 3, which have no
// parameters of their own.
struct RowCase {
    uint8_t type;
    const char *name;
    std::vector<std::pair<const char *, const char *>> written; // beyond the three of "Připojení"
};

class SaveRow : public Settings, public ::testing::WithParamInterface<RowCase> {};

TEST_P(SaveRow, WritesExactlyTheKeysOfItsType)
{
    // Each key starts as "x", so after the save a key that still holds "x" was not written.
    file.write(cp(kAllKeys));
    data.interfaceType = GetParam().type;
    // Parameters of interfaces other than the chosen one are set too, so one written by mistake
    // would replace its "x" with a real value.
    data.moduleAddress = 7;
    data.baudRate = 57600;
    data.comPort = 3;
    data.isaBase = 0x2A0;
    data.converter.ip = "10.1.1.1";
    data.lan.ip = "127.0.0.1";
    ASSERT_TRUE(kx::SaveSettings(&data));

    const kx::IniDocument doc(file.read());
    // What each key holds if it is written: 672 is 0x2A0 in decimal, while 5000 and 100 are
    // defaults that the test leaves alone.
    const std::map<std::string, std::string> byKey = {
        {"COMx/Číslo portu", "3"},    {"PCI-860/Bázová adresa", "672"}, {"KX-4860/IP adresa", "10.1.1.1"},
        {"KX-4860/UDP port", "5000"}, {"KX-4860/UDP timeout", "100"},   {"LAN/IP adresa", "127.0.0.1"},
        {"LAN/UDP port", "5000"},     {"LAN/UDP timeout", "100"}};
    std::set<std::string> written;
    for (const auto &[section, key] : GetParam().written)
        written.insert(std::string(section) + '/' + key);

    EXPECT_EQ(doc.value("Připojení", "Rozhraní"), GetParam().name);
    EXPECT_EQ(doc.value("Připojení", "Adresa"), "7");
    EXPECT_EQ(doc.value("Připojení", "Rychlost"), "57600");
    for (const std::string sectionKey :
         {"COMx/Číslo portu", "PCI-860/Bázová adresa", "KX-4860/IP adresa", "KX-4860/UDP port", "KX-4860/UDP timeout",
          "LAN/IP adresa", "LAN/UDP port", "LAN/UDP timeout", "Jiné/klíč"}) {
        const size_t slash = sectionKey.find('/');
        // Checks both directions at once: keys listed for the type hold their new value, and the
        // others, the foreign Jiné/klíč among them, still hold "x".
        EXPECT_EQ(doc.value(sectionKey.substr(0, slash), sectionKey.substr(slash + 1)),
                  written.count(sectionKey) ? byKey.at(sectionKey) : "x")
            << sectionKey;
    }
    // Nothing added: the same number of lines as before.
    const auto lines = [](std::string_view text) { return std::count(text.begin(), text.end(), '\n'); };
    // kAllKeys is counted without conversion; the number of \n is the same in both encodings.
    EXPECT_EQ(lines(file.read()), lines(kAllKeys));
}

// Type 6 has no name of its own and is saved like type 0, as COMx with its port number.
INSTANTIATE_TEST_SUITE_P(
    Types, SaveRow,
    ::testing::Values(
        RowCase{0, "COMx", {{"COMx", "Číslo portu"}}}, RowCase{1, "PCI-860", {{"PCI-860", "Bázová adresa"}}},
        RowCase{2, "PCI-4860", {}}, RowCase{3, "USB-4860", {}},
        RowCase{4, "KX-4860", {{"KX-4860", "IP adresa"}, {"KX-4860", "UDP port"}, {"KX-4860", "UDP timeout"}}},
        RowCase{5, "LAN", {{"LAN", "IP adresa"}, {"LAN", "UDP port"}, {"LAN", "UDP timeout"}}},
        RowCase{6, "COMx", {{"COMx", "Číslo portu"}}}));

TEST_F(Settings, ForeignLinesSurviveASave)
{
    // Sections and keys are found whatever their case and the blanks around them, so "[ připojení
    // ]" is used and no second section appears.
    const std::string before = cp("; written by hand\n"
                                  "[Jiné]\n"
                                  "  klíč  =  hodnota  \n"
                                  "\n"
                                  "[ připojení ]\n"
                                  "rozhraní = LAN\n"
                                  "; keep me\n"
                                  "Poznámka=ano\n"
                                  "Adresa = 2\n"
                                  "\n"
                                  "[LAN]\n"
                                  "ip adresa=1.2.3.4\n");
    file.write(before);
    ASSERT_TRUE(kx::LoadSettings(&data));
    EXPECT_EQ(data.interfaceType, 5);
    data.moduleAddress = 8;
    ASSERT_TRUE(kx::SaveSettings(&data));
    // A line that is written keeps the spelling of its key and its \n but loses the blanks around
    // the equals sign, even where the value is the same, as for LAN. Missing keys go in after the
    // last line of text in their section, ahead of the blank line, and end with \r\n.
    EXPECT_EQ(file.read(), cp("; written by hand\n"
                              "[Jiné]\n"
                              "  klíč  =  hodnota  \n"
                              "\n"
                              "[ připojení ]\n"
                              "rozhraní=LAN\n"
                              "; keep me\n"
                              "Poznámka=ano\n"
                              "Adresa=8\n"
                              "Rychlost=9600\r\n"
                              "\n"
                              "[LAN]\n"
                              "ip adresa=1.2.3.4\n"
                              "UDP port=5000\r\n"
                              "UDP timeout=100\r\n"));
}

// A file saved by a UTF-8 editor is understood and stays UTF-8: no second
// "Připojení" section in the other encoding.
TEST_F(Settings, Utf8FileIsReadAndSavedBackAsUtf8)
{
    // Run without and with the byte order mark. Without it only the text itself can tell the
    // encoding, and the save must not add one.
    for (const std::string bom : {"", "\xEF\xBB\xBF"}) {
        const std::string foreign = "; Poznámka: modul v rozvaděči č. 3 – „zadní“\r\n";
        // Written without cp(), so the file gets the UTF-8 bytes of the source text.
        file.write(bom + foreign +
                   "[Připojení]\r\nRozhraní=LAN\r\nAdresa=7\r\nRychlost=19200\r\n"
                   "[LAN]\r\nIP adresa=10.0.0.8\r\n");
        // The second pass would otherwise begin with the record of the first, whose values would
        // hide a load that read nothing.
        kx::SetDefaults(&data);
        ASSERT_TRUE(kx::LoadSettings(&data));
        EXPECT_EQ(data.interfaceType, 5);
        EXPECT_EQ(data.moduleAddress, 7);
        EXPECT_EQ(data.baudRate, 19200u);
        EXPECT_EQ(data.lan.ip, "10.0.0.8");
        data.moduleAddress = 9;
        ASSERT_TRUE(kx::SaveSettings(&data));
        EXPECT_EQ(file.read(), bom + foreign +
                                   "[Připojení]\r\nRozhraní=LAN\r\nAdresa=9\r\nRychlost=19200\r\n"
                                   "[LAN]\r\nIP adresa=10.0.0.8\r\nUDP port=5000\r\nUDP timeout=100\r\n");
    }
}

TEST_F(Settings, FolderInPlaceOfFileRaisesWithPath)
{
    // A folder under the file's name stops the write even for root, whom file permissions would
    // not hold back.
    ASSERT_TRUE(std::filesystem::create_directory(file.path()));
    try {
        kx::SaveSettings(&data);
        FAIL() << "no error raised";
    } catch (const kx::IniWriteError &error) {
        EXPECT_EQ(error.what(), "Unable to write to " + file.path().string());
    }
    // Where saving raises an error, loading only reports false, as it does when there is no file.
    EXPECT_FALSE(kx::LoadSettings(&data));
}

TEST_F(Settings, NullRecord)
{
    // Has to return without touching anything; a crash here would end the test run.
    kx::SetDefaults(nullptr);
    EXPECT_FALSE(kx::LoadSettings(nullptr));
    EXPECT_FALSE(kx::SaveSettings(nullptr));
    // The refused save must not leave a file behind either, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(file.path()));
}

} // namespace
