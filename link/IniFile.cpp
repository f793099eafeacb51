/*
 * Loads the settings file whole into an IniDocument at construction, reads and changes values
 * there, and goes back to the disk only in save. Changes not followed by save are lost with the
 * object. When the bytes cannot be had, the constructor chooses between an empty document and an
 * exception.
 */
#include "IniFile.h"

#include "SafeWrite.h"
#include "StrToInt.h"
#include "SystemFiles.h"

#include <cstdio>
#include <optional>

namespace kx {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> readAll(const fs::path &path)
{
    std::error_code error;
    if (fs::is_directory(path, error))
        return std::nullopt;
    FILE *file = os::openToRead(path);
    if (!file)
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    // fread returns 0 both at the end and on an error, so the stream is asked which it was before
    // it is closed. A partly read file counts as unreadable.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return std::nullopt;
    return bytes;
}

} // namespace

IniWriteError::IniWriteError(const fs::path &path)
    : std::runtime_error("Unable to write to " + path.string())
{
}

IniFile::IniFile(fs::path path, Missing unreadable)
    : path_(std::move(path))
{
    std::error_code error;
    // Only a definite absence returns here. When the check itself fails, the read below is still
    // tried, so the caller's choice for unreadable files applies.
    if (!fs::exists(path_, error) && !error)
        return;
    if (const auto bytes = readAll(path_))
        document_ = IniDocument(*bytes);
    else if (unreadable == Missing::Error)
        throw IniWriteError(path_);
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view fallback) const
{
    return document_.value(section, key).value_or(std::string(fallback));
}

int32_t IniFile::readInteger(std::string_view section, std::string_view key, int32_t fallback) const
{
    const auto text = document_.value(section, key);
    return text ? strToIntDef(*text, fallback) : fallback;
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    document_.setValue(section, key, value);
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int64_t value)
{
    document_.setValue(section, key, std::to_string(value));
}

void IniFile::save() const
{
    const std::string bytes = document_.bytes();
    SafeWrite file(path_);
    if (file.commit(bytes))
        return;
    // A folder we may not create files in still lets us rewrite a writable
    // file itself (SafeWrite has refused a read-only one already).
    std::error_code error;
    // Tested left to right: unless the folder was the obstacle and the path is a regular file,
    // nothing is rewritten in place.
    if (!file.folderLocked() || !fs::is_regular_file(path_, error) || !os::writeAndFlush(path_, bytes, false))
        throw IniWriteError(path_);
}

} // namespace kx
