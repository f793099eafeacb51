// The settings file when it holds anything at all.
#include "../support/Cp1250Bytes.h"
#include "../support/EditDistance.h"
#include "../support/SettingsFile.h"
#include "../support/Unprivileged.h"
#include "Dekl.h"
#include "IniDocument.h"
#include "IniFile.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <random>

namespace {

// At most the lines of these keys may change; every other line stays.
constexpr int kLanWrites = 6; // Rozhraní, Adresa, Rychlost and three of LAN

// Compares line by line, so a rewritten line costs two edits, one removal and one insertion. The
// limit is the lines gained plus two for each of the six rewritten ones: a save that adds 2 lines
// may differ by 2 + 12 = 14 edits. A result below zero counts as over that limit.
void expectOnlyOwnLinesChanged(const std::string &before, const std::string &after)
{
    const auto old = fileLines(before), now = fileLines(after);
    const int added = int(now.size() - old.size());
    ASSERT_GE(added, 0) << "lines were lost";
    EXPECT_GE(editDistance(old, now, added + 2 * kLanWrites), 0) << "a line not ours changed or vanished";
}

class HostileSettings : public ::testing::Test {
protected:
    SettingsFile file;
    kx::TData data;
    void SetUp() override
    {
        kx::SetDefaults(&data);
        data.interfaceType = 5;
        data.lan.ip = "127.0.0.1";
    }
    // The result of the load is not checked, since such bytes may name no interface at all; the
    // save has to cope either way.
    void roundTrip(const std::string &before)
    {
        file.write(before);
        kx::LoadSettings(&data);
        // The load may have taken another type from the file. Type 5 is LAN, the one whose keys
        // kLanWrites counts.
        data.interfaceType = 5;
        ASSERT_TRUE(kx::SaveSettings(&data));
        expectOnlyOwnLinesChanged(before, file.read());
    }
};

TEST_F(HostileSettings, TenMegabytesOfRandomBytes)
{
    std::string bytes(10 * 1024 * 1024, '\0');
    // A fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(4860);
    for (char &b : bytes)
        b = char(random());
    roundTrip(bytes);
}

TEST_F(HostileSettings, NulBytesLinesWithoutEqualsAndDuplicates)
{
    // The length comes from sizeof less the closing NUL, because a string built from the bare
    // literal would end at the first NUL inside it.
    static const char foreign[] = "x\0y=1\r\n[Jin\0\xE9]\r\nk\0=\0v\r\nno equals here\r\n";
    const std::string before = std::string(foreign, sizeof foreign - 1) +
                               cp("[Připojení]\r\nRozhraní=LAN\r\nAdresa=3\r\nAdresa=4\r\n[LAN]\r\nUDP port=1\r\n"
                                  "[Připojení]\r\nAdresa=5\r\n[LAN]\r\nUDP port=2\r\n");
    roundTrip(before);
    EXPECT_EQ(data.moduleAddress, 3) << "the first of duplicate keys and sections counts";
    EXPECT_NE(file.read().find("\r\nAdresa=5\r\n"), std::string::npos) << "the second copy is left alone";
}

TEST_F(HostileSettings, VeryLongLines)
{
    const std::string longValue(1024 * 1024, '7');
    roundTrip(cp("[Připojení]\r\nRozhraní=LAN\r\nRychlost=") + longValue + "\r\n[Jiné]\r\n" + longValue + "\r\n");
    EXPECT_EQ(data.baudRate, 9600u) << "a number too long for 32 bits is no number";
}

TEST_F(HostileSettings, LineBreaksInTheIpAddressAddNoKeysOrSections)
{
    data.lan.ip = "1.2.3.4\r\n[Evil]\r\nAdresa=99\n";
    ASSERT_TRUE(kx::SaveSettings(&data));
    const std::string saved = file.read();
    EXPECT_EQ(saved.find("\n[Evil]"), std::string::npos) << saved;
    kx::TData loaded;
    kx::SetDefaults(&loaded);
    ASSERT_TRUE(kx::LoadSettings(&loaded));
    EXPECT_EQ(loaded.lan.ip, "1.2.3.4[Evil]Adresa=99");
    EXPECT_EQ(loaded.moduleAddress, 0);
}

TEST_F(HostileSettings, ReadOnlyFolderWithAWritableFileStillSaves)
{
    file.write("[Jin\xE9]\r\nx=1\r\n");
    namespace fs = std::filesystem;
    fs::permissions(file.path(),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read | fs::perms::others_write);
    // Without write permission on the folder nobody can neither create a file there nor rename one
    // over the old, so the save has to write into the existing file.
    const fs::path folder = file.path().parent_path();
    const fs::perms before = fs::status(folder).permissions();
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    bool saved = false;
    {
        Unprivileged user;
        saved = kx::SaveSettings(&data);
    }
    // The folder gets its rights back before anything is checked, and the result waits in a
    // variable until then.
    fs::permissions(folder, before);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(file.read().starts_with("[Jin\xE9]\r\nx=1\r\n"));
    EXPECT_NE(file.read().find("UDP port=5000"), std::string::npos);
}

} // namespace
