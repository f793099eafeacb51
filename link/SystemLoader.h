// The system's loader of shared libraries, as DriverLibrary uses it: one
// interface, an implementation per platform (posix/, win/). Every file it
// is handed is a full path.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kx::os {

// What follows a library's stem in its file name: ".so", ".DLL".
std::string_view librarySuffix();
// The installed program's driver folder; empty where there is none (Windows).
std::filesystem::path driverFolder();
// The system's own library folders, in the order its loader searches them;
// entries may repeat or be relative, the caller keeps what it can use.
std::vector<std::filesystem::path> systemLibraryFolders();

// Loads the file; null with the loader's reason (UTF-8) in `error` when it
// refuses.
void *openLibrary(const std::filesystem::path &file, std::string &error);
void closeLibrary(void *handle);
// Null when the library lacks the symbol.
void *librarySymbol(void *handle, const char *name);

} // namespace kx::os
