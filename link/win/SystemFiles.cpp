#include "SystemFiles.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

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

// A string value of HKLM in the registry view of the program's own width,
// as the installer of that width writes it. Empty when there is none.
fs::path machineValue(const wchar_t *key, const wchar_t *name)
{
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS ||
        bytes < sizeof(wchar_t))
        return {};
    std::wstring value(bytes / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ, nullptr, value.data(), &bytes) != ERROR_SUCCESS)
        return {};
    value.resize(wcsnlen(value.c_str(), value.size()));
    return value;
}

// Where an installer put the program: the InstallLocation of the setup
// program's uninstall entry, or the one the Windows Installer package
// writes (its own entry is named by a product code that changes with each
// version).
bool installedIn(const fs::path &exeDir)
{
    std::error_code error;
    for (const wchar_t *key :
         {L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\W_KX4860", L"Software\\W_KX4860"}) {
        fs::path installed = machineValue(key, L"InstallLocation");
        // Windows Installer ends a folder with a backslash, which the
        // comparison's stat refuses.
        if (installed.has_relative_path() && !installed.has_filename())
            installed = installed.parent_path();
        if (!installed.empty() && fs::equivalent(exeDir, installed, error))
            return true;
    }
    return false;
}

// Whether this user may make a file in the folder: a file of our own that
// goes when it is closed. The folder's rights are the system's to weigh.
bool mayCreateIn(const fs::path &folder)
{
    static std::atomic<unsigned> count{0};
    const fs::path probe =
        folder / (L"~W_kx4860-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++count) + L".tmp");
    const HANDLE file =
        CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

// Whether this user may write the existing file, which stays as it is.
bool mayWrite(const fs::path &path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

} // namespace

SettingsPlace settingsPlace(const fs::path &exeDir, const fs::path &beside)
{
    // Installed is decided by the installer's record, not by trying to write
    // beside the program: some systems (wine among them) let every user write
    // under Program Files. Once seen, it holds for the rest of the run: an
    // uninstall while the program runs removes the record first, and the
    // settings must not land in the folder being removed.
    static std::mutex lock;
    static std::vector<fs::path> seen;
    {
        const std::scoped_lock hold(lock);
        std::error_code error;
        for (const fs::path &folder : seen) {
            if (fs::equivalent(exeDir, folder, error) || folder == exeDir)
                return SettingsPlace::Installed;
        }
        if (installedIn(exeDir)) {
            seen.push_back(exeDir);
            return SettingsPlace::Installed;
        }
    }
    std::error_code error;
    const bool writable = mayCreateIn(exeDir) || (fs::is_regular_file(beside, error) && mayWrite(beside));
    return writable ? SettingsPlace::Beside : SettingsPlace::NotWritable;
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
