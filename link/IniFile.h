// The settings file on disk: read once, changed in memory, written back in
// one piece so that a failed write leaves the old file whole.
#pragma once

#include "IniDocument.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kx {

// What a failed write raises: "Unable to write to " followed by the path.
class IniWriteError : public std::runtime_error {
public:
    explicit IniWriteError(const std::filesystem::path &path);
};

class IniFile {
public:
    enum class Missing { Empty, Error };
    // A file that does not exist reads as empty. One that exists but cannot
    // be read reads as empty for Missing::Empty and raises IniWriteError for
    // Missing::Error, so that saving never replaces a file it could not read.
    explicit IniFile(std::filesystem::path path, Missing unreadable = Missing::Empty);

    std::string readString(std::string_view section, std::string_view key, std::string_view fallback) const;
    // Decimal, or hexadecimal after "$", "0x" or "0X"; anything else gives the fallback.
    int32_t readInteger(std::string_view section, std::string_view key, int32_t fallback) const;

    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int64_t value);

    // Writes the file safely (SafeWrite.h: a temporary file beside the old
    // one, flushed and renamed over it; a read-only file is refused); where
    // the folder takes no new file but the file itself is writable,
    // rewrites the file in place. Raises IniWriteError when the file cannot
    // be written.
    void save() const;

    const IniDocument &document() const { return document_; }

private:
    std::filesystem::path path_;
    IniDocument document_;
};

} // namespace kx
