#include "IniFile.h"

#include "StrToInt.h"
#include "SystemFiles.h"

#include <cstdio>
#include <optional>
#include <random>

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
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return std::nullopt;
    return bytes;
}

// Writes all bytes to a new file (removed again on failure), or in place to
// an existing one, and flushes them to the disk. False on any failure.
bool writeDurably(const fs::path &path, const std::string &bytes, bool create)
{
    const bool ok = os::writeAndFlush(path, bytes, create);
    if (!ok && create) {
        std::error_code error;
        fs::remove(path, error);
    }
    return ok;
}

fs::path temporaryBeside(const fs::path &path)
{
    std::random_device random;
    fs::path name = path;
    name += ".tmp" + std::to_string(random());
    return name;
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
    std::error_code error;
    if (fs::is_directory(path_, error))
        throw IniWriteError(path_);
    const fs::path temporary = temporaryBeside(path_);
    if (writeDurably(temporary, bytes, true)) {
        // The old file's permissions carry over to the new one.
        const fs::file_status old = fs::status(path_, error);
        if (!error && fs::exists(old))
            fs::permissions(temporary, old.permissions(), error);
        fs::rename(temporary, path_, error);
        if (!error)
            return;
        fs::remove(temporary, error);
    }
    // A folder we may not create files in still lets us rewrite the file itself.
    if (!fs::exists(path_, error) || !writeDurably(path_, bytes, false))
        throw IniWriteError(path_);
}

} // namespace kx
