// Where the settings file lives: beside the program while the program may
// write there, else in the user's configuration folder. The user's side runs
// as nobody, whose rights the folders below are set up for.
#include "../support/Cp1250Bytes.h"
#include "../support/ScopedVariable.h"
#include "../support/SettingsFile.h"
#include "../support/Unprivileged.h"
#include "Dekl.h"
#include "DriverLibrary.h"
#include "ExeDir.h"
#include "IniFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the \r\n pairs as they are. A file that cannot be opened reads as an empty
// string.
std::string readFile(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path &path, std::string_view bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}

// A home folder of nobody's for the test, named by HOME and with no
// XDG_CONFIG_HOME; the program's folder back as it was afterwards.
class SettingsPlace : public ::testing::Test {
protected:
    // Root is needed to give folders away with chown and to switch users, so this is checked
    // before anything is created.
    void SetUp() override
    {
        ASSERT_EQ(geteuid(), 0u) << "these tests switch to nobody and need root";
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array.
        // The folder it makes belongs to root with mode 0700, and nobody could not enter it
        // without the chown below.
        char pattern[] = "/tmp/kx-home-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        ASSERT_EQ(chown(home.c_str(), kNobody, kNobody), 0);
        homeVariable.emplace("HOME", home.string());
        configVariable.emplace("XDG_CONFIG_HOME", std::nullopt);
        struct stat info {};
        ASSERT_EQ(stat(folder.c_str(), &info), 0);
        // The mask drops the file type bits and keeps the permissions with the set-ID and sticky
        // bits, which is what chmod takes back in TearDown.
        folderMode = info.st_mode & 07777;
        folderOwner = info.st_uid;
        folderGroup = info.st_gid;
    }
    void TearDown() override
    {
        // The owner goes back first and the mode last, because a chown may clear set-ID bits that
        // the chmod then restores.
        EXPECT_EQ(chown(folder.c_str(), folderOwner, folderGroup), 0);
        EXPECT_EQ(chmod(folder.c_str(), folderMode), 0);
        std::error_code error;
        // The overload with an error code does not throw, so a leftover folder does not fail the
        // test.
        fs::remove_all(home, error);
    }

    // Declared ahead of `beside`, which is built from it; members are initialised in the order of
    // declaration.
    const fs::path folder = kx::executableDir();
    const fs::path beside = folder / "W_kx4860.ini";
    fs::path home;
    // Computed on each call because `home` is known only once SetUp has run. It holds while
    // XDG_CONFIG_HOME is unset; tests that set the variable build their own path.
    fs::path userFile() const { return home / ".config" / "W_KX4860" / "W_kx4860.ini"; }

    SettingsFile clean; // no file beside the program before or after
    std::optional<ScopedVariable> homeVariable, configVariable;
    mode_t folderMode = 0;
    uid_t folderOwner = 0;
    gid_t folderGroup = 0;
};

enum class Who { Root, Nobody };
enum class Folder { AsItIs, NobodysOwn };
enum class Beside { None, WritableByNobody, ReadOnly };
enum class Lands { Beside, UserFolder };

// One row sets up who saves and what lies beside the program, then says where the file has to land
// and which reason settingsLocation() has to give.
struct PlaceCase {
    const char *name;
    Who who;
    Folder folder;
    Beside file;
    Lands lands;
    kx::SettingsPlace why; // what the program tells the user from
};

class Place : public SettingsPlace, public ::testing::WithParamInterface<PlaceCase> {};

// The file is saved where settingsPath() says, and nothing is written at
// the other place.
TEST_P(Place, SaveLandsWhereThePathSays)
{
    const PlaceCase &c = GetParam();
    // Done while still root, since nobody could not take the folder over. TearDown gives it back.
    if (c.folder == Folder::NobodysOwn) {
        ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
    }
    const std::string before = cp("[Připojení]\r\nRozhraní=USB-4860\r\n");
    // Root creates the file. With mode 0644 it is writable for nobody only after the chown; with
    // 0444 it stays root's, so nobody can neither write it nor change its mode.
    if (c.file != Beside::None) {
        writeFile(beside, before);
        if (c.file == Beside::WritableByNobody) {
            ASSERT_EQ(chown(beside.c_str(), kNobody, kNobody), 0);
        }
        ASSERT_EQ(chmod(beside.c_str(), c.file == Beside::ReadOnly ? 0444 : 0644), 0);
    }
    const fs::path expected = c.lands == Lands::Beside ? beside : userFile();
    kx::SettingsLocation location;
    kx::TData data;
    kx::SetDefaults(&data);
    // Neither the defaults nor the text in `before` hold 42, so finding it later proves that this
    // save wrote the file.
    data.moduleAddress = 42;
    bool saved = false;
    {
        // The switch of user lasts as long as the object lives. For Who::Root the optional stays
        // empty, and at the end of the block the checks run as root again.
        std::optional<Unprivileged> user;
        if (c.who == Who::Nobody)
            user.emplace();
        // Asked before the save and under the same user, because the answer depends on the rights
        // of whoever asks and on the files that exist at that moment.
        location = kx::settingsLocation();
        saved = kx::SaveSettings(&data);
    }
    EXPECT_EQ(location.file, expected);
    EXPECT_EQ(location.place, c.why);
    EXPECT_TRUE(saved);
    EXPECT_NE(readFile(expected).find("Adresa=42\r\n"), std::string::npos);
    if (c.lands == Lands::UserFolder) {
        // A missing file reads as an empty string, so with Beside::None this checks that none was
        // created there.
        EXPECT_EQ(c.file == Beside::None ? std::string() : before, SettingsFile::read()) << "beside changed";
    } else {
        EXPECT_FALSE(fs::exists(userFile()));
    }
}

// The rows with Folder::AsItIs and Who::Nobody rest on the program's folder refusing writes by
// nobody. A writable file in it is enough to stay beside the program; a missing or read-only one
// sends the save to the user's folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, Place,
    ::testing::Values(PlaceCase{"rootBesideTheProgram", Who::Root, Folder::AsItIs, Beside::None, Lands::Beside,
                                kx::SettingsPlace::Beside},
                      PlaceCase{"userInAFolderOfHisOwn", Who::Nobody, Folder::NobodysOwn, Beside::None, Lands::Beside,
                                kx::SettingsPlace::Beside},
                      PlaceCase{"userWithAWritableFileThere", Who::Nobody, Folder::AsItIs, Beside::WritableByNobody,
                                Lands::Beside, kx::SettingsPlace::Beside},
                      PlaceCase{"userWithoutRightsThere", Who::Nobody, Folder::AsItIs, Beside::None, Lands::UserFolder,
                                kx::SettingsPlace::NotWritable},
                      PlaceCase{"userWithAReadOnlyFileThere", Who::Nobody, Folder::AsItIs, Beside::ReadOnly,
                                Lands::UserFolder, kx::SettingsPlace::NotWritable}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SettingsPlace, UserFoldersAreMadeForTheUserAlone)
{
    // None of the three levels a, b and W_KX4860 exists yet, so the save has to create the whole
    // chain, and each level is checked below.
    const fs::path base = home / "a" / "b";
    ScopedVariable config("XDG_CONFIG_HOME", base.string());
    kx::TData data;
    kx::SetDefaults(&data);
    {
        Unprivileged user;
        ASSERT_TRUE(kx::SaveSettings(&data));
    }
    const fs::path file = base / "W_KX4860" / "W_kx4860.ini";
    for (const fs::path &made : {home / "a", base, base / "W_KX4860"}) {
        struct stat info {};
        ASSERT_EQ(stat(made.c_str(), &info), 0) << made;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
        EXPECT_EQ(info.st_uid, kNobody) << made;
    }
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kNobody);
    // 0022 are the write bits of group and others; whether they may read the file is left open.
    EXPECT_EQ(info.st_mode & 0022, 0u) << "writable by others";
    EXPECT_FALSE(fs::exists(beside));
}

// A read-only file beside the program starts the user's own file and stays
// as it was; afterwards the user's file is the one read.
TEST_F(SettingsPlace, ReadOnlyFileBesideStartsTheUsersFile)
{
    // The values differ from the defaults, address 7 against 0 and port 5009 against 5000, so the
    // first load can have taken them only from this file.
    const std::string before =
        cp("[Připojení]\r\nRozhraní=LAN\r\nAdresa=7\r\n[LAN]\r\nIP adresa=127.0.0.9\r\nUDP port=5009\r\n");
    writeFile(beside, before);
    ASSERT_EQ(chmod(beside.c_str(), 0444), 0);
    kx::TData data;
    kx::SetDefaults(&data);
    {
        Unprivileged user;
        ASSERT_TRUE(kx::LoadSettings(&data));
        EXPECT_EQ(data.interfaceType, 5);
        EXPECT_EQ(data.moduleAddress, 7);
        EXPECT_EQ(data.lan.ip, "127.0.0.9");
        data.moduleAddress = 8;
        ASSERT_TRUE(kx::SaveSettings(&data));
        kx::TData again;
        kx::SetDefaults(&again);
        // Address 8 is only in the user's file and 7 only in the one beside, so the value tells
        // which was read. Port 5009, which the test never sets itself, shows that the first save
        // carried over the other settings too.
        ASSERT_TRUE(kx::LoadSettings(&again));
        EXPECT_EQ(again.moduleAddress, 8);
        EXPECT_EQ(again.lan.port, 5009);
    }
    EXPECT_EQ(SettingsFile::read(), before);
    EXPECT_NE(readFile(userFile()).find("Adresa=8\r\n"), std::string::npos);
}

TEST_F(SettingsPlace, NowhereToWriteRaisesWithTheUsersPath)
{
    const fs::path base = home / "closed";
    ASSERT_TRUE(fs::create_directory(base));
    // Nobody falls under the rights of others here, read and enter without write, so W_KX4860
    // cannot be created inside.
    fs::permissions(base,
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
    ScopedVariable config("XDG_CONFIG_HOME", base.string());
    kx::TData data;
    kx::SetDefaults(&data);
    {
        Unprivileged user;
        try {
            kx::SaveSettings(&data);
            ADD_FAILURE() << "no error raised";
        } catch (const kx::IniWriteError &error) {
            // The message names the file the save was aiming for, though neither it nor its folder
            // ever came to exist.
            EXPECT_EQ(error.what(), "Unable to write to " + (base / "W_KX4860" / "W_kx4860.ini").string());
        }
    }
    EXPECT_FALSE(fs::exists(beside));
    EXPECT_TRUE(fs::is_empty(base));
}

// For both variables std::nullopt means unset and "" means set but empty; the row emptyConfigHome
// expects the two to act alike.
struct FolderCase {
    const char *name;
    std::optional<std::string> config; // XDG_CONFIG_HOME
    std::optional<std::string> home;   // HOME
    std::string expected;              // empty: the password database's home of root
};

class UserFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(UserFolder, FollowsTheXdgRules)
{
    const FolderCase &c = GetParam();
    ScopedVariable config("XDG_CONFIG_HOME", c.config);
    ScopedVariable home("HOME", c.home);
    std::string expected = c.expected;
    // The home of root differs between machines, so it is looked up here: /root gives
    // /root/.config/W_KX4860. This fits only while the tests run as root.
    if (expected.empty()) {
        const passwd *root = getpwuid(0);
        ASSERT_NE(root, nullptr);
        expected = std::string(root->pw_dir) + "/.config/W_KX4860";
    }
    EXPECT_EQ(kx::userConfigDir(), fs::path(expected));
}

// A relative path counts as not set: "cfg" passes the choice on to HOME, and "home/a" passes it on
// to the password database.
INSTANTIATE_TEST_SUITE_P(Cases, UserFolder,
                         ::testing::Values(FolderCase{"configHome", "/srv/cfg", "/home/a", "/srv/cfg/W_KX4860"},
                                           FolderCase{"home", std::nullopt, "/home/a", "/home/a/.config/W_KX4860"},
                                           FolderCase{"emptyConfigHome", "", "/home/a", "/home/a/.config/W_KX4860"},
                                           FolderCase{"relativeConfigHome", "cfg", "/home/a",
                                                      "/home/a/.config/W_KX4860"},
                                           FolderCase{"relativeHome", std::nullopt, "home/a", ""},
                                           FolderCase{"neither", std::nullopt, std::nullopt, ""}),
                         [](const auto &info) { return std::string(info.param.name); });

// The installed program keeps no file in the binary folder, even for root,
// who may write there; any other folder root may write keeps it beside.
TEST(InstalledProgram, UsesTheUsersFolderEvenForRoot)
{
    ASSERT_TRUE(fs::is_directory(KX_TEST_INSTALL_BINDIR)) << KX_TEST_INSTALL_BINDIR;
    // Root could write to the folder, so the user's path expected below cannot come from missing
    // rights.
    ASSERT_EQ(geteuid(), 0u);
    ScopedVariable home("HOME", "/home/a");
    ScopedVariable config("XDG_CONFIG_HOME", std::nullopt);
    // The folder is passed in, so the rule for the installed program can be asked from a test that
    // runs elsewhere.
    const kx::SettingsLocation installed = kx::settingsLocationIn(KX_TEST_INSTALL_BINDIR);
    EXPECT_EQ(installed.file, fs::path("/home/a/.config/W_KX4860/W_kx4860.ini"));
    EXPECT_EQ(installed.place, kx::SettingsPlace::Installed);
    EXPECT_EQ(kx::settingsPathIn(KX_TEST_INSTALL_BINDIR), installed.file);
    // The counterpart under the same user and variables: the test's own folder is not the
    // installed one, so the file stays beside the program.
    EXPECT_EQ(kx::settingsPathIn(kx::executableDir()), kx::executableDir() / "W_kx4860.ini");
}

TEST(InstalledProgram, LooksInTheInstalledDriverFolderSecond)
{
    const auto folders = kx::DriverLibrary::searchFolders();
    // Stops the test before index 1 is used on a shorter list. What comes first is not checked.
    ASSERT_GE(folders.size(), 2u);
    EXPECT_EQ(folders[1], fs::path(KX_TEST_DRIVER_DIR));
}

} // namespace
