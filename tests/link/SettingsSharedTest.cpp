// Two copies of the program share the settings file: each writes at its
// end only what its run changed, so the one that changed nothing leaves the
// file as the other left it.
#include "../support/Cp1250Bytes.h"
#include "../support/SettingsFile.h"
#include "Dekl.h"
#include "IniFile.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using kx::TData;

// Written with the order of keys and the line ends that a save produces, so whole files can be
// compared byte for byte.
const std::string kStart = cp("[Připojení]\r\nRozhraní=LAN\r\nAdresa=3\r\nRychlost=19200\r\n"
                              "[LAN]\r\nIP adresa=127.0.0.1\r\nUDP port=5001\r\nUDP timeout=250\r\n");

// Defaults go in first because a load leaves alone the fields for which the file has no usable
// value.
TData loaded()
{
    TData data;
    kx::SetDefaults(&data);
    kx::LoadSettings(&data);
    return data;
}

TEST(SharedSettings, EachCopyWritesOnlyWhatItsRunChanged)
{
    // In each row B saves first and A last, and `file` is the whole text expected afterwards. A
    // key that the file lacks is written even if nobody changed it: choosing the ISA card adds its
    // section with the default base 768, though A never touched that value.
    const struct {
        const char *name;
        std::function<void(TData &)> bChanges; // B's run, saved first
        std::function<void(TData &)> aChanges; // A's run, saved last
        std::string file;                      // at the end
    } cases[] = {
        {"A changed nothing", [](TData &b) { b.lan.ip = "127.0.0.9"; }, [](TData &) {},
         cp("[Připojení]\r\nRozhraní=LAN\r\nAdresa=3\r\nRychlost=19200\r\n"
            "[LAN]\r\nIP adresa=127.0.0.9\r\nUDP port=5001\r\nUDP timeout=250\r\n")},
        {"each its own value",
         [](TData &b) {
             b.lan.ip = "127.0.0.9";
             b.baudRate = 9600;
         },
         [](TData &a) { a.moduleAddress = 7; },
         cp("[Připojení]\r\nRozhraní=LAN\r\nAdresa=7\r\nRychlost=9600\r\n"
            "[LAN]\r\nIP adresa=127.0.0.9\r\nUDP port=5001\r\nUDP timeout=250\r\n")},
        {"both the same key: the last to close", [](TData &b) { b.lan.port = 6000; },
         [](TData &a) { a.lan.port = 7000; },
         cp("[Připojení]\r\nRozhraní=LAN\r\nAdresa=3\r\nRychlost=19200\r\n"
            "[LAN]\r\nIP adresa=127.0.0.1\r\nUDP port=7000\r\nUDP timeout=250\r\n")},
        {"B chose another interface, A changed nothing",
         [](TData &b) {
             b.interfaceType = kx::kComPort;
             b.comPort = 4;
         },
         [](TData &) {},
         cp("[Připojení]\r\nRozhraní=COMx\r\nAdresa=3\r\nRychlost=19200\r\n"
            "[LAN]\r\nIP adresa=127.0.0.1\r\nUDP port=5001\r\nUDP timeout=250\r\n[COMx]\r\nČíslo portu=4\r\n")},
        {"A chose an interface the file has no section for: its parameters too", [](TData &) {},
         [](TData &a) { a.interfaceType = kx::kIsaCard; },
         cp("[Připojení]\r\nRozhraní=PCI-860\r\nAdresa=3\r\nRychlost=19200\r\n"
            "[LAN]\r\nIP adresa=127.0.0.1\r\nUDP port=5001\r\nUDP timeout=250\r\n[PCI-860]\r\nBázová adresa=768\r\n")},
        {"a value changed and changed back is no change", [](TData &b) { b.moduleAddress = 9; },
         [](TData &a) {
             // Only the records before and after are compared, not the assignments in between. The
             // address ends at 3 as it began, so A does not write it and B's 9 stays.
             a.moduleAddress = 4;
             a.moduleAddress = 3;
         },
         cp("[Připojení]\r\nRozhraní=LAN\r\nAdresa=9\r\nRychlost=19200\r\n"
            "[LAN]\r\nIP adresa=127.0.0.1\r\nUDP port=5001\r\nUDP timeout=250\r\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFile file;
        file.write(kStart);
        // Both records are loaded before either copy saves, as with two programs running at once.
        // The untouched copy of each is what its save compares against.
        const TData aBefore = loaded();
        TData a = aBefore;
        const TData bBefore = loaded();
        TData b = bBefore;
        c.bChanges(b);
        ASSERT_TRUE(kx::SaveSettings(&b, &bBefore));
        c.aChanges(a);
        // A's record is out of date by now. In the row "each its own value" it still holds the
        // speed 19200, but that equals aBefore, so the 9600 that B put into the file has to
        // survive.
        ASSERT_TRUE(kx::SaveSettings(&a, &aBefore));
        EXPECT_EQ(file.read(), c.file);
    }
}

// The record never changes here, so whatever is written is due to the state of the file alone.
// "tři" is not a number and gives way to 3, while 0x03 reads as 3 already and keeps its spelling.
TEST(SharedSettings, KeysTheFileLacksOrCannotBeReadAreWrittenWhateverChanged)
{
    const struct {
        std::string before; // what the file held at the start and at the end
        std::string after;
    } cases[] = {
        {"", kStart}, // no file: a copy that changed nothing still makes it whole
        {cp("[Připojení]\r\nRozhraní=LAN\r\nAdresa=3\r\n[LAN]\r\nIP adresa=127.0.0.1\r\n"),
         cp("[Připojení]\r\nRozhraní=LAN\r\nAdresa=3\r\nRychlost=19200\r\n[LAN]\r\nIP adresa=127.0.0.1\r\n"
            "UDP port=5001\r\nUDP timeout=250\r\n")},
        {cp("[Připojení]\r\nRozhraní=LAN\r\nAdresa=tři\r\nRychlost=19200\r\n"
            "[LAN]\r\nIP adresa=127.0.0.1\r\nUDP port=5001\r\nUDP timeout=250\r\n"),
         kStart},
        // Read as it is, kept as it is.
        {cp("[Připojení]\r\nRozhraní=LAN\r\nAdresa=0x03\r\nRychlost=19200\r\n"
            "[LAN]\r\nIP adresa=127.0.0.1\r\nUDP port=5001\r\nUDP timeout=250\r\n"),
         cp("[Připojení]\r\nRozhraní=LAN\r\nAdresa=0x03\r\nRychlost=19200\r\n"
            "[LAN]\r\nIP adresa=127.0.0.1\r\nUDP port=5001\r\nUDP timeout=250\r\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        SettingsFile file;
        // The run began with the record of kStart; the file now holds `before`.
        file.write(kStart);
        const TData start = loaded();
        // An empty `before` stands for no file at all, not for a file of zero bytes.
        if (c.before.empty())
            SettingsFile::clear();
        else
            file.write(c.before);
        // The same record serves as the new and the old one, so no field can count as changed.
        ASSERT_TRUE(kx::SaveSettings(&start, &start));
        EXPECT_EQ(file.read(), c.after);
    }
}

// Gives 0 when the file cannot be examined. The caller rules 0 out first, since two failed calls
// would otherwise compare as equal.
ino_t inodeOf(const std::filesystem::path &path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

TEST(SharedSettings, NothingToWriteLeavesTheFileUntouched)
{
    SettingsFile file;
    file.write(kStart);
    const TData start = loaded();
    // Not even written anew with the same bytes: a save replaces the file.
    const ino_t inode = inodeOf(file.path());
    ASSERT_NE(inode, 0u);
    ASSERT_TRUE(kx::SaveSettings(&start, &start));
    // A new file put in place of the old would have another inode, because the old one still
    // occupies its own while the new one is written. Equal bytes alone would not show that.
    EXPECT_EQ(inodeOf(file.path()), inode);
    EXPECT_EQ(file.read(), kStart);
    // The counter-check: against the same starting record, one changed field is enough to make the
    // save write.
    TData changed = start;
    changed.moduleAddress = 4;
    ASSERT_TRUE(kx::SaveSettings(&changed, &start));
    EXPECT_NE(file.read(), kStart) << "a change is written";
}

} // namespace
