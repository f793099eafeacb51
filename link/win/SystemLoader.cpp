/*
 * Loads and releases libraries through the Win32 loader and puts its failures into words.
 * openLibrary returns the handle that librarySymbol and closeLibrary take; on failure it returns
 * null and fills the error text, which stays untouched on success. When Windows rejects a file's
 * format, the file's own header is read to tell a DLL of the other bitness from anything else.
 */
#include "SystemLoader.h"

#include "SystemError.h"

#include <cstdint>
#include <cstring>
#include <fstream>

#include <windows.h>

namespace kx::os {

namespace fs = std::filesystem;

namespace {

// The machine a PE file is built for; 0 when it is none.
uint16_t peMachine(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    char header[64] = {};
    if (!in.read(header, sizeof header) || header[0] != 'M' || header[1] != 'Z')
        return 0;
    uint32_t offset = 0;
    // The offset of the PE signature is the last four of the 64 bytes read.
    std::memcpy(&offset, header + 0x3C, sizeof offset);
    char signature[6] = {};
    if (!in.seekg(offset) || !in.read(signature, sizeof signature) || std::memcmp(signature, "PE\0\0", 4) != 0)
        return 0;
    // Little-endian: bytes 64 86 give 0x8664. The uint8_t casts keep a char above 0x7F from
    // sign-extending.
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

std::string_view librarySuffix()
{
    return ".DLL";
}

fs::path driverFolder()
{
    return {};
}

std::vector<fs::path> systemLibraryFolders()
{
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    // Zero is a failure; for a buffer too small the call returns the size needed, so both ends are
    // checked.
    if (length > 0 && length < MAX_PATH)
        return {fs::path(std::wstring(system, length))};
    return {};
}

void *openLibrary(const fs::path &file, std::string &error)
{
    // Its own dependencies come from its folder and System32 only.
    HMODULE handle =
        LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    // GetLastError is read before loadError runs, as opening the file there can change the code.
    if (!handle)
        error = loadError(file, GetLastError());
    return handle;
}

void closeLibrary(void *handle)
{
    FreeLibrary(static_cast<HMODULE>(handle));
}

void *librarySymbol(void *handle, const char *name)
{
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

} // namespace kx::os
