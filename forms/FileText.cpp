/*
 * Reads and writes whole files named by UTF-8 paths, reporting failure by the return value.
 */
#include "FileText.h"

#include "SystemFiles.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace forms {

std::filesystem::path pathFromUtf8(std::string_view path)
{
    // The char8_t string makes the path decode the bytes as UTF-8, not in the system's narrow
    // encoding.
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t *>(path.data()), path.size()));
}

std::optional<std::string> readFileText(std::string_view path, size_t maxBytes)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(kx::os::openToRead(pathFromUtf8(path)), std::fclose);
    if (!file)
        return std::nullopt;
    std::string bytes;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        bytes.append(buffer, got);
        // Exactly maxBytes still passes; a larger file is given up within one buffer of the limit.
        if (bytes.size() > maxBytes)
            return std::nullopt;
    }
    // fread returns 0 at the end and on an error alike.
    if (std::ferror(file.get()))
        return std::nullopt;
    return bytes;
}

bool writeFileText(std::string_view path, std::string_view bytes)
{
    const std::filesystem::path file = pathFromUtf8(path);
    std::error_code error;
    const bool exists = std::filesystem::exists(file, error);
    return kx::os::writeAndFlush(file, bytes, !exists);
}

} // namespace forms
