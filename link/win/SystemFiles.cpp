#include "SystemFiles.h"

#include <string>

#include <io.h>
#include <shlobj.h>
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
    // Loaded here only: a program that keeps its settings beside itself never
    // asks, and shell32 costs every start its load and most of a megabyte.
    using GetKnownFolder = HRESULT(WINAPI *)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR *);
    using FreeTaskMemory = void(WINAPI *)(LPVOID);
    HMODULE shell = LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    HMODULE ole = LoadLibraryExW(L"ole32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    fs::path path;
    if (shell && ole) {
        auto getFolder = reinterpret_cast<GetKnownFolder>(
            reinterpret_cast<void (*)()>(GetProcAddress(shell, "SHGetKnownFolderPath")));
        auto freeMemory =
            reinterpret_cast<FreeTaskMemory>(reinterpret_cast<void (*)()>(GetProcAddress(ole, "CoTaskMemFree")));
        PWSTR folder = nullptr;
        if (getFolder && freeMemory) {
            if (SUCCEEDED(getFolder(FOLDERID_RoamingAppData, KF_FLAG_DONT_VERIFY, nullptr, &folder)))
                path = folder;
            freeMemory(folder);
        }
    }
    if (ole)
        FreeLibrary(ole);
    if (shell)
        FreeLibrary(shell);
    return path;
}

namespace {

// Where the installer put the program: the InstallLocation of its uninstall
// entry, in the registry view of the program's own width, as the installer
// of that width writes it. Empty when it is not installed.
fs::path installLocation()
{
    const wchar_t *key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\W_KX4860";
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, L"InstallLocation", RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
            ERROR_SUCCESS ||
        bytes < sizeof(wchar_t))
        return {};
    std::wstring value(bytes / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, L"InstallLocation", RRF_RT_REG_SZ, nullptr, value.data(), &bytes) !=
        ERROR_SUCCESS)
        return {};
    value.resize(wcsnlen(value.c_str(), value.size()));
    return value;
}

} // namespace

bool settingsStayBeside(const fs::path &exeDir, const fs::path &)
{
    // Not by trying to write beside the program: some systems (wine among
    // them) let every user write under Program Files.
    const fs::path installed = installLocation();
    std::error_code error;
    return installed.empty() || !fs::equivalent(exeDir, installed, error);
}

void makeUserFolders(const fs::path &folder)
{
    // %APPDATA% is the user's own already.
    std::error_code error;
    fs::create_directories(folder, error);
}

std::string_view lineEnd()
{
    return "\r\n";
}

} // namespace kx::os
