// Owns one loaded driver library file. Never hands the system's loader a
// name it could resolve in the current directory: it tries full paths only,
// the executable's folder first, then the driver folder of the installed
// program (<libdir>/kx4860/drivers, where QLAN.so is installed and outside
// driver libraries can be dropped), then the folders of the system's library
// path (absolute entries of LD_LIBRARY_PATH, the folders of ld.so.conf and
// the loader's own; on Windows System32).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

class DriverLibrary {
public:
    DriverLibrary() = default;
    ~DriverLibrary() { unload(); }
    DriverLibrary(const DriverLibrary &) = delete;
    DriverLibrary &operator=(const DriverLibrary &) = delete;

    // What the last load() found: for a message that says more than "it
    // failed".
    struct Attempt {
        std::string file;                           // the file name looked for
        std::vector<std::filesystem::path> folders; // where, in order
        std::filesystem::path found;                // the file taken; empty when none was there
        std::string error;                          // why the loader refused it (UTF-8); empty when it did not
    };

    // stem: the file name without the platform's suffix, "QLAN" for example.
    bool load(std::string_view stem);
    const Attempt &attempt() const { return attempt_; }
    void unload();
    // Forgets the library without unloading it, for code that must outlive us.
    void release() { handle_ = nullptr; }
    // Null when the library lacks the symbol.
    void *symbol(const char *name) const;

    static std::string fileName(std::string_view stem);
    // Where load() looks, in order; every entry absolute.
    static std::vector<std::filesystem::path> searchFolders();
    // The installed program's driver folder; empty on Windows.
    static std::filesystem::path driverFolder();

private:
    void *handle_ = nullptr;
    Attempt attempt_;
};

} // namespace kx
