// Writing a file safely: the old file stays whole until the new one is, a
// file written as it goes replaces the old one at its first line, and the
// settings file takes the same way.
#include "SafeWrite.h"
#include "../cli/CliSupport.h"
#include "IniFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

size_t entries(const fs::path &folder)
{
    return size_t(std::distance(fs::directory_iterator(folder), {}));
}

TEST(SafeWrite, TheOldFileStaysUntilTheNewOneIsWholeAndKeepsItsMode)
{
    const ScratchFolder folder;
    const fs::path file = folder / "b.json";
    writeFile(file, "old\n");
    ::chmod(file.c_str(), 0640);
    {
        kx::SafeWrite write(file);
        ASSERT_TRUE(write.ok()) << write.error();
        EXPECT_EQ(readFile(file), "old\n");
        EXPECT_EQ(entries(folder.path()), 2u) << "the new file beside the old";
        ASSERT_TRUE(write.commit("new\n")) << write.error();
    }
    EXPECT_EQ(readFile(file), "new\n");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
    EXPECT_EQ(entries(folder.path()), 1u);

    {
        kx::SafeWrite abandoned(file);
        ASSERT_TRUE(abandoned.ok());
    }
    EXPECT_EQ(readFile(file), "new\n") << "nothing committed, nothing changed";
    EXPECT_EQ(entries(folder.path()), 1u) << "the temporary file goes";
}

TEST(SafeWrite, AFileWrittenAsItGoesReplacesTheOldOneAtItsFirstPiece)
{
    const ScratchFolder folder;
    const fs::path real = folder / "real.txt";
    writeFile(real, "an older trace\n");
    fs::create_symlink("real.txt", folder / "link.txt");
    kx::SafeWrite write(folder / "link.txt");
    ASSERT_TRUE(write.ok()) << write.error();
    EXPECT_EQ(readFile(real), "an older trace\n");
    ASSERT_TRUE(write.commitAndKeep("# header\n"));
    EXPECT_EQ(readFile(real), "# header\n");
    ASSERT_TRUE(write.append("line 1\n"));
    ASSERT_TRUE(write.append("line 2\n"));
    EXPECT_EQ(readFile(real), "# header\nline 1\nline 2\n");
    EXPECT_TRUE(fs::is_symlink(folder / "link.txt"));
    EXPECT_EQ(entries(folder.path()), 2u);
}

// The settings file: a link to it stays a link, a read-only one is refused
// with the program's message and stays as it was.
TEST(SafeWrite, TheSettingsFileTakesTheSameWay)
{
    const ScratchFolder folder;
    const fs::path real = folder / "real.ini";
    writeFile(real, "[A]\r\nx=1\r\n");
    fs::create_symlink("real.ini", folder / "W_KX4860.ini");
    kx::IniFile ini(folder / "W_KX4860.ini");
    ini.writeInteger("A", "x", 2);
    ini.save();
    EXPECT_TRUE(fs::is_symlink(folder / "W_KX4860.ini"));
    EXPECT_EQ(readFile(real), "[A]\r\nx=2\r\n");

    ::chmod(real.c_str(), 0444);
    ini.writeInteger("A", "x", 3);
    try {
        ini.save();
        ADD_FAILURE() << "a read-only settings file written";
    } catch (const kx::IniWriteError &error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + (folder / "W_KX4860.ini").string());
    }
    EXPECT_EQ(readFile(real), "[A]\r\nx=2\r\n");
    EXPECT_EQ(entries(folder.path()), 2u);
}

} // namespace
