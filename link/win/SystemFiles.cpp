#include "SystemFiles.h"

#include <string>

#include <io.h>
#include <windows.h>

namespace kx::os {

namespace fs = std::filesystem;

fs::path executableFile()
{
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    buffer.resize(length);
    return buffer;
}

std::FILE *openToRead(const fs::path &path)
{
    return _wfopen(path.c_str(), L"rb");
}

bool writeAndFlush(const fs::path &path, std::string_view bytes, bool create)
{
    FILE *file = _wfopen(path.c_str(), create ? L"wxb" : L"r+b");
    if (!file)
        return false;
    bool ok = (create || _chsize_s(_fileno(file), 0) == 0) &&
              std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0 &&
              _commit(_fileno(file)) == 0;
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

fs::path configHome()
{
    return {};
}

bool settingsStayBeside(const fs::path &, const fs::path &)
{
    return true;
}

void makeUserFolders(const fs::path &folder)
{
    // Not reached while the settings stay beside the program.
    std::error_code error;
    fs::create_directories(folder, error);
}

} // namespace kx::os
