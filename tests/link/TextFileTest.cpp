// Reading a text file the user chose: what cannot be read says why, and
// UTF-16 with its mark reads as UTF-8.
#include "TextFile.h"
#include "../cli/CliSupport.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using kx::TextFault;

// Each row's name also names its file, so it must be unique and valid in a path; the checks after
// the loop open some of these files again.
TEST(TextFile, WhatIsReadAndWhyNot)
{
    const ScratchFolder folder;
    fs::create_directory(folder / "složka");
    // In the UTF-16LE row FF FE is the mark, 0D 01 is U+010D (č) and the last pair is the line
    // feed. Its length is given because the final zero byte would otherwise be lost. The limit
    // itself is still allowed: 100 bytes pass, 101 do not.
    const struct {
        const char *name;
        std::optional<std::string> bytes; // none: no file
        size_t limit;
        std::optional<std::string> text;
        TextFault fault;
    } cases[] = {
        {"UTF-8", "č\n", 100, "č\n", TextFault::None},
        {"UTF-16LE", std::string("\xFF\xFE\x0D\x01\n\x00", 6), 100, "č\n", TextFault::None},
        {"as large as allowed", std::string(100, 'x'), 100, std::string(100, 'x'), TextFault::None},
        {"larger", std::string(101, 'x'), 100, std::nullopt, TextFault::TooLarge},
        {"UTF-16 cut inside a character", std::string("\xFF\xFE\x0D", 3), 100, std::nullopt, TextFault::BrokenUtf16},
        {"no file", std::nullopt, 100, std::nullopt, TextFault::Missing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder / (std::string(c.name) + ".txt");
        if (c.bytes)
            writeFile(file, *c.bytes);
        const kx::TextRead read = kx::readTextFile(file, c.limit);
        EXPECT_EQ(read.text, c.text);
        EXPECT_EQ(read.fault, c.fault);
    }
    EXPECT_EQ(kx::readTextFile(folder / "složka").fault, TextFault::Folder);
    EXPECT_EQ(kx::readTextFile(kx::pathFromUtf8(kx::utf8Path(folder / "UTF-8.txt"))).text, "č\n");
    EXPECT_EQ(kx::byteOrderMarkOfFile(folder / "UTF-16LE.txt"), "UTF-16LE");
    // A file without a mark gives an empty text, a file that is not there gives nullopt.
    EXPECT_EQ(kx::byteOrderMarkOfFile(folder / "UTF-8.txt"), "");
    EXPECT_EQ(kx::byteOrderMarkOfFile(folder / "no file.txt"), std::nullopt);
}

} // namespace
