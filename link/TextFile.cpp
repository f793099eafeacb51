/*
 * Turns a file's bytes into UTF-8 text. readTextFile gathers them in pieces up to the caller's
 * limit, textOfFile picks the decoding by the byte-order mark, and fromUtf16 joins surrogate
 * pairs. Bytes without a UTF-16 mark are passed on as they are, not validated.
 */
#include "TextFile.h"

#include "SystemFiles.h"
#include "kx4860/Cp1250.h"

#include <cstdio>
#include <memory>

namespace kx {

namespace fs = std::filesystem;

namespace {

// UTF-16 of either byte order to UTF-8; none when a surrogate pair or the
// last unit breaks off.
std::optional<std::string> fromUtf16(std::string_view bytes, bool bigEndian)
{
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    const auto unit = [&](size_t i) {
        const auto a = uint8_t(bytes[2 * i]);
        const auto b = uint8_t(bytes[2 * i + 1]);
        return char16_t(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    std::string out;
    out.reserve(bytes.size());
    const size_t units = bytes.size() / 2;
    for (size_t i = 0; i < units; ++i) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 == units || unit(i + 1) < 0xDC00 || unit(i + 1) > 0xDFFF)
                return std::nullopt;
            // Each half gives ten bits: D83D DE00 is 0x10000 + 0xF400 + 0x200 = 0x1F600. The ++i
            // steps over the second half, which the check above has shown to exist.
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(++i) - 0xDC00);
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            // A second half with no first half before it.
            return std::nullopt;
        }
        kx4860::cp1250::appendUtf8(out, c);
    }
    return out;
}

using File = std::unique_ptr<std::FILE, int (*)(std::FILE *)>;

} // namespace

fs::path pathFromUtf8(std::string_view text)
{
    // A path built from char8_t text takes it as UTF-8 on every platform.
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string utf8Path(const fs::path &path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string_view byteOrderMark(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return "UTF-8";
    if (bytes.starts_with("\xFF\xFE"))
        return "UTF-16LE";
    if (bytes.starts_with("\xFE\xFF"))
        return "UTF-16BE";
    return {};
}

std::optional<std::string> textOfFile(std::string_view bytes)
{
    const std::string_view mark = byteOrderMark(bytes);
    if (mark == "UTF-8")
        return std::string(bytes.substr(3));
    if (mark.starts_with("UTF-16"))
        return fromUtf16(bytes.substr(2), mark == "UTF-16BE");
    return std::string(bytes);
}

TextRead readTextFile(const fs::path &path, size_t maxBytes)
{
    // With an error code the queries do not throw; a path that cannot be examined counts as
    // missing.
    std::error_code code;
    if (!fs::exists(path, code))
        return {std::nullopt, TextFault::Missing};
    if (fs::is_directory(path, code))
        return {std::nullopt, TextFault::Folder};
    const File file(os::openToRead(path), std::fclose);
    if (!file)
        return {std::nullopt, TextFault::Unreadable};
    std::string bytes;
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) {
        // bytes.size() never exceeds maxBytes, so the subtraction cannot wrap, while a sum could
        // with the default limit. A file of exactly maxBytes still passes.
        if (got > maxBytes - bytes.size())
            return {std::nullopt, TextFault::TooLarge};
        bytes.append(buffer, got);
    }
    // fread returns 0 at the end and on an error alike; only ferror tells a whole file from a
    // broken read.
    if (std::ferror(file.get()))
        return {std::nullopt, TextFault::Unreadable};
    TextRead read;
    read.text = textOfFile(bytes);
    read.fault = read.text ? TextFault::None : TextFault::BrokenUtf16;
    return read;
}

std::optional<std::string_view> byteOrderMarkOfFile(const fs::path &path)
{
    const File file(os::openToRead(path), std::fclose);
    if (!file)
        return std::nullopt;
    // Three bytes hold the longest mark; a shorter file just gives a shorter view.
    char start[3] = {};
    const size_t got = std::fread(start, 1, sizeof start, file.get());
    if (std::ferror(file.get()))
        return std::nullopt;
    return byteOrderMark(std::string_view(start, got));
}

} // namespace kx
