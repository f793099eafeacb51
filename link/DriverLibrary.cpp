#include "DriverLibrary.h"

#include "ExeDir.h"
#include "SystemError.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <glob.h>
#include <link.h>
#endif

namespace kx {

namespace fs = std::filesystem;

namespace {

void addFolder(std::vector<fs::path> &folders, const fs::path &folder)
{
    // A relative or empty entry would be read against the current directory.
    if (folder.is_absolute() && std::find(folders.begin(), folders.end(), folder) == folders.end())
        folders.push_back(folder);
}

#ifndef _WIN32

// The folders that ld.so.conf lists, following its include lines.
void addConfiguredFolders(std::vector<fs::path> &folders, const fs::path &conf, int depth = 0)
{
    std::ifstream file(conf);
    std::string line;
    while (depth < 8 && std::getline(file, line)) {
        line = line.substr(0, line.find('#'));
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
        if (line.starts_with("include") && line.size() > 7 && (line[7] == ' ' || line[7] == '\t')) {
            fs::path pattern = line.substr(line.find_first_not_of(" \t", 7));
            if (pattern.is_relative())
                pattern = conf.parent_path() / pattern;
            glob_t found{};
            if (::glob(pattern.c_str(), 0, nullptr, &found) == 0) {
                for (size_t i = 0; i < found.gl_pathc; ++i)
                    addConfiguredFolders(folders, found.gl_pathv[i], depth + 1);
            }
            ::globfree(&found);
        } else if (!line.starts_with("hwcap")) {
            addFolder(folders, line);
        }
    }
}

// The loader's built-in folders (and the program's own run path).
void addLoaderFolders(std::vector<fs::path> &folders)
{
    void *self = dlopen(nullptr, RTLD_NOW);
    Dl_serinfo size{};
    if (self && dlinfo(self, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size > 0) {
        std::vector<char> buffer(size.dls_size);
        auto *info = reinterpret_cast<Dl_serinfo *>(buffer.data());
        *info = size;
        if (dlinfo(self, RTLD_DI_SERINFO, info) == 0) {
            for (unsigned i = 0; i < info->dls_cnt; ++i)
                addFolder(folders, info->dls_serpath[i].dls_name);
        }
    }
    if (self)
        dlclose(self);
}

#endif

} // namespace

fs::path DriverLibrary::driverFolder()
{
#ifdef _WIN32
    return {};
#else
    return KX_DRIVER_DIR;
#endif
}

std::vector<fs::path> DriverLibrary::searchFolders()
{
    std::vector<fs::path> folders;
    addFolder(folders, executableDir());
    addFolder(folders, driverFolder());
#ifdef _WIN32
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        addFolder(folders, fs::path(std::wstring(system, length)));
#else
    if (const char *path = std::getenv("LD_LIBRARY_PATH")) {
        std::string_view entries = path;
        while (!entries.empty()) {
            const size_t colon = entries.find_first_of(":;");
            addFolder(folders, fs::path(entries.substr(0, colon)));
            entries = colon == std::string_view::npos ? std::string_view() : entries.substr(colon + 1);
        }
    }
    addConfiguredFolders(folders, "/etc/ld.so.conf");
    addLoaderFolders(folders);
#endif
    return folders;
}

#ifdef _WIN32

std::string DriverLibrary::fileName(std::string_view stem)
{
    return std::string(stem) + ".DLL";
}

namespace {

// The machine a PE file is built for; 0 when it is none.
uint16_t peMachine(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    char header[64] = {};
    if (!in.read(header, sizeof header) || header[0] != 'M' || header[1] != 'Z')
        return 0;
    uint32_t offset = 0;
    std::memcpy(&offset, header + 0x3C, sizeof offset);
    char signature[6] = {};
    if (!in.seekg(offset) || !in.read(signature, sizeof signature) || std::memcmp(signature, "PE\0\0", 4) != 0)
        return 0;
    return uint16_t(uint8_t(signature[4]) | uint8_t(signature[5]) << 8);
}

// The loader's reason in words; for a file of the wrong kind, which kind.
std::string loadError(const fs::path &file, DWORD code)
{
    if (code == ERROR_BAD_EXE_FORMAT) {
        constexpr uint16_t kI386 = 0x014C;
        constexpr uint16_t kAmd64 = 0x8664;
        const uint16_t machine = peMachine(file);
        const bool ours64 = sizeof(void *) == 8;
        if (machine == (ours64 ? kI386 : kAmd64))
            return ours64 ? "not a 64-bit DLL (it is a 32-bit one)" : "not a 32-bit DLL (it is a 64-bit one)";
        return "not a Windows DLL";
    }
    return systemErrorText(code);
}

} // namespace

bool DriverLibrary::load(std::string_view stem)
{
    unload();
    attempt_ = {fileName(stem), searchFolders(), {}, {}};
    for (const fs::path &folder : attempt_.folders) {
        const fs::path file = folder / attempt_.file;
        std::error_code error;
        if (!fs::is_regular_file(file, error))
            continue;
        attempt_.found = file;
        // Its own dependencies come from its folder and System32 only.
        handle_ =
            LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!handle_)
            attempt_.error = loadError(file, GetLastError());
        return handle_ != nullptr;
    }
    return false;
}

void DriverLibrary::unload()
{
    if (handle_)
        FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
}

void *DriverLibrary::symbol(const char *name) const
{
    return handle_ ? reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle_), name)) : nullptr;
}

#else

std::string DriverLibrary::fileName(std::string_view stem)
{
    return std::string(stem) + ".so";
}

bool DriverLibrary::load(std::string_view stem)
{
    unload();
    attempt_ = {fileName(stem), searchFolders(), {}, {}};
    for (const fs::path &folder : attempt_.folders) {
        const fs::path file = folder / attempt_.file;
        std::error_code error;
        if (!fs::is_regular_file(file, error))
            continue;
        // The first file found is the one: a broken library is not passed
        // over for another of the same name further down the path.
        attempt_.found = file;
        handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            const char *reason = dlerror();
            attempt_.error = reason ? reason : "unknown";
        }
        return handle_ != nullptr;
    }
    return false;
}

void DriverLibrary::unload()
{
    if (handle_)
        dlclose(handle_);
    handle_ = nullptr;
}

void *DriverLibrary::symbol(const char *name) const
{
    return handle_ ? dlsym(handle_, name) : nullptr;
}

#endif

} // namespace kx
