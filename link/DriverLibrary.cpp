#include "DriverLibrary.h"

#include "ExeDir.h"
#include "SystemLoader.h"

#include <algorithm>

namespace kx {

namespace fs = std::filesystem;

namespace {

void addFolder(std::vector<fs::path> &folders, const fs::path &folder)
{
    // A relative or empty entry would be read against the current directory.
    if (folder.is_absolute() && std::find(folders.begin(), folders.end(), folder) == folders.end())
        folders.push_back(folder);
}

} // namespace

fs::path DriverLibrary::driverFolder()
{
    return os::driverFolder();
}

std::vector<fs::path> DriverLibrary::searchFolders()
{
    std::vector<fs::path> folders;
    addFolder(folders, executableDir());
    addFolder(folders, driverFolder());
    for (const fs::path &folder : os::systemLibraryFolders())
        addFolder(folders, folder);
    return folders;
}

std::string DriverLibrary::fileName(std::string_view stem)
{
    return std::string(stem) + std::string(os::librarySuffix());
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
        handle_ = os::openLibrary(file, attempt_.error);
        return handle_ != nullptr;
    }
    return false;
}

void DriverLibrary::unload()
{
    if (handle_)
        os::closeLibrary(handle_);
    handle_ = nullptr;
}

void *DriverLibrary::symbol(const char *name) const
{
    return handle_ ? os::librarySymbol(handle_, name) : nullptr;
}

} // namespace kx
